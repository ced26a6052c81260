/*
 * Holds the rules the setup pages share for unsaved changes, name lists and typed numbers. A
 * hidden flag on the page tells whether there are edits, and the save is passed in as a callback,
 * so each page keeps its own checks. No state is kept between calls.
 */
#include "SetupPage.h"

#include "pagehost/ScriptText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"
#include "platform/MessageBox.h"

namespace vexlo::setup {

namespace {
bool HasUnsavedChanges(PageDocument& doc) { return doc.GetHiddenValue(kChangedFlag) == "1"; }
}  // namespace

SaveAnswer AskToSaveChanges(PageDocument& doc) {
    if (!HasUnsavedChanges(doc)) return SaveAnswer::Unchanged;
    switch (platform::MessageBox("Do you want to Save Changes?", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
        case platform::IDYES: return SaveAnswer::Yes;
        case platform::IDNO: return SaveAnswer::No;
        // An answer other than Yes or No counts as Cancel, so edits are dropped only on an
        // explicit No.
        default: return SaveAnswer::Cancel;
    }
}

// Returns false for Cancel or a failed save, without clearing the flag itself. With allowCancel 0
// the box offers only Yes and No.
bool SaveBeforeLeaving(PageDocument& doc, int allowCancel, const std::function<bool()>& save) {
    if (!HasUnsavedChanges(doc)) return true;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    const int answer = platform::MessageBox("Do you want to Save Changes", buttons | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL) return false;
    if (answer == platform::IDYES && !save()) return false;
    doc.SetHiddenValue(kChangedFlag, "0");
    return true;
}

bool SaveWithShownValue(PageDocument& doc, std::string_view select, std::string_view shownValue,
                        const std::function<bool()>& save) {
    const std::string chosen = doc.GetSelectValue(select);
    // The save reads this list, so it must show the old value meanwhile. If the save fails, the
    // list stays there and matches the unsaved edits.
    doc.SetSelectValue(select, shownValue);
    if (!save()) return false;
    doc.SetSelectValue(select, chosen);
    return true;
}

bool SaveWithShownItem(PageDocument& doc, const std::optional<std::string>& shownId,
                       const std::optional<std::string>& shownName, const std::function<bool()>& save) {
    const std::string chosen = doc.GetSelectValue(kNameList);
    const std::string chosenText = doc.GetTextValue(kNameField);
    // Without a shown row, as for a new record, the list is set to blank and the name field is
    // left as it is. The user's choice goes back after the save, which may refill the list.
    doc.SetSelectValue(kNameList, shownId.value_or(""));
    if (shownName) doc.SetTextValue(kNameField, *shownName);
    if (!save()) return false;
    doc.SetSelectValue(kNameList, chosen);
    doc.SetTextValue(kNameField, chosenText);
    return true;
}

void FillNameList(PageDocument& doc, CQuenbyDB& db, std::string_view sql, const std::vector<Value>& params,
                  const std::vector<std::string>& attributes) {
    doc.ClearSelect(kNameList);
    for (const Record& row : db.Session().Query(sql, params)) {
        const auto id = AsInt(row.At(0));
        if (!id) continue;
        PageDocument::OptionAttributes carried;
        // Column 0 is the ID, column 1 the text, and attribute i comes from column i + 2, so the
        // order of the SELECT matters.
        for (size_t i = 0; i < attributes.size() && i + 2 < row.Size(); ++i)
            carried.emplace_back(attributes[i], AsText(row.At(i + 2)));
        doc.InsertOptionFirst(kNameList, AsText(row.At(1)), std::to_string(*id), carried);
    }
}

std::string TooLargeMessage(std::string_view what, std::size_t limit) {
    return std::string(what) + " Too Large - [Max " + std::to_string(limit) + " chrs]";
}

// Reads an optional sign, digits and a decimal part, and ignores what follows: " -12.5kg" gives
// -12.5, ".5" gives 0.5, "1,234" gives 1, and "." gives 0.
double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = i;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    const std::size_t digitsStart = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    bool digits = end > digitsStart;
    if (end < text.size() && text[end] == '.') {
        std::size_t f = end + 1;
        while (f < text.size() && text[f] >= '0' && text[f] <= '9') ++f;
        if (f > end + 1) digits = true;
        if (digits) end = f;
    }
    if (!digits) return 0.0;
    // Exactly the number, read in the C locale: no grouping, hexadecimal or exponent forms.
    double value = 0.0;
    return ParseDoubleC(text.substr(i, end - i), value) ? value : 0.0;
}

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto* first = text.data();
    const auto* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text has to be one int: "12" passes, but "12a", " 12", an empty text and a number
    // too large for int give no value.
    if (ec != std::errc{} || ptr != last || first == last) return std::nullopt;
    return value;
}

std::string TwoDecimals(double value) { return FormatC("%.2f", value); }

bool NameTaken(CQuenbyDB& db, std::string_view table, std::string_view nameColumn, std::string_view name,
               std::string_view condition, std::vector<Value> conditionParams) {
    // Table, column and condition are pasted into the SQL, so they must be fixed text from the
    // code; values belong in conditionParams. Names are compared afterwards without regard to
    // case, so "squat" finds "Squat".
    const std::string sql = "Select " + std::string(nameColumn) + " from " + std::string(table) + " where " +
                            std::string(condition);
    for (const Record& row : db.Session().Query(sql, conditionParams))
        if (EqualsNoCase(AsText(row.At(0)), name)) return true;
    return false;
}

}  // namespace vexlo::setup
