/*
 * Converts between page texts and stored values for the body-tracking sheets, and runs the steps
 * they share when the user picks another record or user. The functions keep no state of their own:
 * the date, the lists and the changed flag live in the page, and the current record in the
 * controller's list. Parsers return nullopt for bad input, so a caller can tell it from a real
 * zero. TakeSheetChoice ties the pieces together: it reads the choice, settles unsaved changes
 * through the caller's save or discard, and then hands the choice back for the caller to act on.
 */
#include "TrackingPage.h"

#include <cmath>
#include <cstdio>

#include "data/QuenbyDB.h"
#include "pagehost/ExSetupView.h"
#include "pagehost/PageDocument.h"
#include "pagehost/ScriptText.h"
#include "platform/MessageBox.h"

namespace vexlo::tracking {

std::string TwoDecimals(double value) {
    if (!std::isfinite(value)) value = 0.0;
    std::string text = FormatC("%.2f", value);
    // A small negative such as -0.001 rounds to "-0.00", so the sign is removed.
    if (text == "-0.00") text = "0.00";
    return text;
}

std::optional<double> ParseDecimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // Plain decimal notation only: digits, one point, a leading sign.
    bool digits = false, point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else if (!((c == '-' || c == '+') && i == 0)) return std::nullopt;
    }
    double value = 0.0;
    // The scan lets "." and "-" through, so at least one digit is required here. Exponents and
    // words such as "inf" were already refused by the scan.
    if (!digits || !ParseDoubleC(text, value) || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ParseWhole(std::string_view text) {
    // Nine characters at most, a minus sign included, keep the sum within an int: the largest
    // result is 999999999.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    size_t i = 0;
    const bool negative = text[0] == '-';
    if (negative) i = 1;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The round trip through float gives the value its stored precision: 0.1 becomes about
// 0.100000001.
double AsStoredFloat(double value) { return static_cast<double>(static_cast<float>(value)); }

std::string StoredNote(std::string_view note) { return note.empty() ? std::string(" ") : std::string(note); }

Date NextMeasurementDate(const Date& last) { return AddDays(last, 8); }

int StoredHour(int hour12, bool pm) {
    // Expects 1 to 12. 11 PM gives 23, 12 PM stays 12, and 12 AM gives 0.
    if (pm) return hour12 == 12 ? 12 : hour12 + 12;
    return hour12 == 12 ? 0 : hour12;
}

std::optional<TimeOfDay> ParseStoredTime(std::string_view text) {
    int h = 0, m = 0, s = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    const int n = std::sscanf(copy.c_str(), "%d:%d:%d", &h, &m, &s);
    // Two numbers are enough: "7:30" reads as 07:30:00.
    if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return TimeOfDay{h, m, n == 3 ? s : 0};
}

std::string StoredTime(const TimeOfDay& time) { return FormatC("%02d:%02d:%02d", time.hour, time.minute, time.second); }

void ShowDate(PageDocument& doc, const Date& date) {
    // Month and year come before the day, whose list depends on both. February 2024 offers 29
    // days, and the day can be selected once that list is filled.
    doc.SetSelectValue("month", std::to_string(date.month));
    doc.FillYearSelect("year", date.year);
    // The day list for the month and year just set (as FillDaySelect builds it, without
    // reading them back from the page).
    doc.ClearSelect("cday");
    doc.FillSelect("cday", DayOfMonthOptions(date.year, date.month));
    doc.SetSelectValue("cday", std::to_string(date.day));
}

std::optional<Date> ReadDate(PageDocument& doc) {
    const auto month = ParseWhole(doc.GetSelectValue("month"));
    const auto day = ParseWhole(doc.GetSelectValue("cday"));
    const std::string yearText = doc.GetSelectValue("year");
    const auto year = ParseWhole(yearText);
    if (!month || !day || !year) return std::nullopt;
    // Only a year the list offers (the list is the program's own).
    bool listed = false;
    for (const auto& [text, value] : doc.Options("year"))
        if (value == yearText) listed = true;
    if (!listed) return std::nullopt;
    const Date date{*year, *month, *day};
    // The lists are set independently, so a combination such as 31 April can reach this point.
    if (!date.IsValid()) return std::nullopt;
    return date;
}

bool HasUnsavedChanges(PageDocument& doc) { return doc.GetHiddenValue(kChangedFlag) == "1"; }

Answer AskToSave(bool withCancel) {
    const unsigned buttons = withCancel ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    switch (platform::MessageBox(kSaveQuestion, buttons | platform::MB_ICONQUESTION)) {
        case platform::IDYES: return Answer::Yes;
        case platform::IDNO: return Answer::No;
        // A result that is neither Yes nor No counts as Cancel where Cancel was offered, otherwise
        // as No.
        default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

bool GoTo(CQuenbyDB& db, int position) {
    if (position < 1 || position > db.GetCount()) return false;
    db.MoveFirst();
    // Steps forward from the first record, so the cost grows with the position. The loop also ends
    // when MoveNext fails, hence the final comparison.
    while (db.GetPosition() < position && db.MoveNext()) {
    }
    return db.GetPosition() == position;
}

std::optional<SheetChoice> TakeSheetChoice(PageDocument& doc, std::string_view element, int position, int userId,
                                           const std::function<bool()>& save, const std::function<void()>& discard) {
    const bool numberChange = EqualsNoCase(element, kNumberList);
    if (!numberChange && !EqualsNoCase(element, kUserList)) return std::nullopt;
    const std::string chosenText = doc.GetSelectValue(numberChange ? kNumberList : kUserList);
    const auto chosen = ParseWhole(chosenText);
    auto refuse = [&]() -> std::optional<SheetChoice> {
        if (numberChange) doc.SetSelectValue(kNumberList, std::to_string(position));
        else doc.SetSelectValue(kUserList, std::to_string(userId));
        return std::nullopt;
    };
    // A choice that is no number is refused before the save question, so it can neither save nor
    // discard anything.
    if (!chosen) return refuse();
    if (HasUnsavedChanges(doc)) {
        switch (AskToSave(true)) {
            case Answer::Cancel: return refuse();
            case Answer::No: discard(); break;
            case Answer::Yes:
                // The record is saved for the user it was entered for.
                if (!numberChange) doc.SetSelectValue(kUserList, std::to_string(userId));
                if (!save()) return refuse();
                // Going from user 3 to user 5, the list shows 3 during the save and 5 after it. If
                // the save fails, it stays on 3.
                if (!numberChange) doc.SetSelectValue(kUserList, chosenText);
                break;
        }
        // Cleared after a save or a discard, so that the same changes are not asked about again. A
        // refusal leaves the flag set.
        doc.SetHiddenValue(kChangedFlag, "0");
    }
    return SheetChoice{numberChange, *chosen};
}

int PositionOfId(CQuenbyDB& db, std::string_view countSql, int userId, int id) {
    const auto n = db.Session().Count(countSql, {std::int64_t{userId}, std::int64_t{id}});
    // A failed count gives 0, which GoTo refuses because positions start at 1.
    return n ? static_cast<int>(*n) : 0;
}

void OpenStartPage() {
    if (CExSetupView* view = GetView()) view->Navigate(CExSetupView::PageUrl("start.htm"));
}

}  // namespace vexlo::tracking
