/*
 * Helpers that setup page controllers call to guard unsaved edits, fill the name list and check
 * typed text. The edit state lives in the page itself, in the hidden field kChangedFlag, so these
 * functions keep nothing between calls. AskToSaveChanges only reports the answer, while
 * SaveBeforeLeaving also runs the save and clears the mark. The two SaveWithShown functions serve
 * a save that starts after a list has moved on: they put the old choice back, save, and then
 * return to the new one.
 */
#include "SetupPage.h"

#include "pagehost/ScriptText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/QuenbyDB.h"
#include "pagehost/PageDocument.h"
#include "platform/MessageBox.h"

namespace vexlo::setup {

namespace {
// Just the exact text "1" counts as edited; an empty field or "0" means there is nothing to save.
bool HasUnsavedChanges(PageDocument& doc) { return doc.GetHiddenValue(kChangedFlag) == "1"; }
}  // namespace

SaveAnswer AskToSaveChanges(PageDocument& doc) {
    if (!HasUnsavedChanges(doc)) return SaveAnswer::Unchanged;
    switch (platform::MessageBox("Do you want to Save Changes?", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION)) {
        case platform::IDYES: return SaveAnswer::Yes;
        case platform::IDNO: return SaveAnswer::No;
        // Any answer other than Yes or No counts as Cancel, so edits are dropped on an explicit No
        // alone.
        default: return SaveAnswer::Cancel;
    }
}

bool SaveBeforeLeaving(PageDocument& doc, int allowCancel, const std::function<bool()>& save) {
    if (!HasUnsavedChanges(doc)) return true;
    const unsigned buttons = allowCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    const int answer = platform::MessageBox("Do you want to Save Changes", buttons | platform::MB_ICONQUESTION);
    if (answer == platform::IDCANCEL) return false;
    // A failed save returns before the mark is cleared, so the page still counts as edited and the
    // question comes up again next time.
    if (answer == platform::IDYES && !save()) return false;
    doc.SetHiddenValue(kChangedFlag, "0");
    return true;
}

bool SaveWithShownValue(PageDocument& doc, std::string_view select, std::string_view shownValue,
                        const std::function<bool()>& save) {
    // The new choice has to be read before the select is overwritten, because the select is the
    // one place that holds it.
    const std::string chosen = doc.GetSelectValue(select);
    doc.SetSelectValue(select, shownValue);
    if (!save()) return false;
    doc.SetSelectValue(select, chosen);
    return true;
}

bool SaveWithShownItem(PageDocument& doc, const std::optional<std::string>& shownId,
                       const std::optional<std::string>& shownName, const std::function<bool()>& save) {
    // Both the choice and its text are remembered first, since the next lines overwrite them. They
    // are put back only after a successful save.
    const std::string chosen = doc.GetSelectValue(kNameList);
    const std::string chosenText = doc.GetTextValue(kNameField);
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
        // A row whose id does not read as a number gets no option, since its value could not be
        // matched to a record later.
        if (!id) continue;
        PageDocument::OptionAttributes carried;
        // Attribute i comes from column i + 2, after id and name, so two attributes need four
        // columns. A shorter row simply carries fewer attributes.
        for (size_t i = 0; i < attributes.size() && i + 2 < row.Size(); ++i)
            carried.emplace_back(attributes[i], AsText(row.At(i + 2)));
        doc.InsertOptionFirst(kNameList, AsText(row.At(1)), std::to_string(*id), carried);
    }
}

std::string TooLargeMessage(std::string_view what, std::size_t limit) {
    return std::string(what) + " Too Large - [Max " + std::to_string(limit) + " chrs]";
}

std::optional<double> FieldNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return 0.0;
    // Skips one leading sign, then allows digits and a single point. "-.5" passes, while "+" and
    // "." contain no digit and are refused below.
    std::size_t i = text.front() == '-' || text.front() == '+' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else return std::nullopt;
    }
    double value = 0.0;
    // Read in the C locale, whatever the user's locale says about points.
    if (!digits || !ParseDoubleC(text, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto* first = text.data();
    const auto* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // All of the text must be consumed: "12a" stops at the "a" and "99999999999" is out of range,
    // so both give nullopt. Blanks are not trimmed here, unlike in FieldNumber.
    if (ec != std::errc{} || ptr != last || first == last) return std::nullopt;
    return value;
}

std::string TwoDecimals(double value) { return FormatC("%.2f", value); }

// The table, column and condition become part of the SQL text as they are, so values that vary
// belong in conditionParams. Names are compared here, row by row, and the first match ends the
// search.
bool NameTaken(CQuenbyDB& db, std::string_view table, std::string_view nameColumn, std::string_view name,
               std::string_view condition, std::vector<Value> conditionParams) {
    const std::string sql = "Select " + std::string(nameColumn) + " from " + std::string(table) + " where " +
                            std::string(condition);
    for (const Record& row : db.Session().Query(sql, conditionParams))
        if (EqualsNoCase(AsText(row.At(0)), name)) return true;
    return false;
}

}  // namespace vexlo::setup
