/*
 * Turns typed page calls into generic Read and Write requests, and computes the option lists,
 * labels and row counts those requests carry. A request names an operation such as "value" or
 * "append", an element reference, a kind word such as "select" or "any", and text arguments, so
 * numbers and flags travel as strings. The list builders are free functions that touch no page;
 * the Fill methods clear a select, append the built list and, where they are given a value to
 * show, select it last. Nothing here is kept between calls.
 */
#include "PageDocument.h"

#include <algorithm>

#include "platform/ProgramClock.h"
#include "platform/Text.h"

namespace vexlo {

// Estimates the rows as one per line plus one for each further 65 bytes of the whole text, without
// measuring lines singly. With 200 bytes and 2 breaks that is 3 + 197 / 65 = 6. Empty text gives 1
// + (-1) / 65 = 1, so the result is at least 1. Bytes are counted, not characters, so multi-byte
// UTF-8 text gets more rows.
int TextAreaRows(std::string_view text) {
    const int length = static_cast<int>(text.size());
    int breaks = 0;
    for (char ch : text) breaks += ch == '\n';
    return breaks + 1 + (length - breaks - 1) / 65;  // truncates toward zero
}

// A name of 20 characters stays whole; one of 21 becomes its first 15 and two dots. The bytes are
// made valid UTF-8 first because counting and cutting work on characters.
std::string UserOptionText(std::string_view name, bool keepFullName) {
    std::string text = ValidUtf8(name);
    if (keepFullName || CharacterCount(text) < 21) return text;
    return CutCharacters(text, 15) + "..";
}

std::vector<OptionItem> DayOfMonthOptions(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Also keeps the table index within 0 to 11; month 0 or 13 yields the 31 days of January.
    if (month < 1 || month > 12) month = 1;
    const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
    const int count = month == 2 && leap ? 29 : kDays[month - 1];
    std::vector<OptionItem> days;
    // The text is padded but the value is not: day 5 shows "05" and has the value "5", so code
    // selecting a day must pass the unpadded number.
    for (int n = 1; n <= count; ++n) days.push_back({(n < 10 ? "0" : "") + std::to_string(n), std::to_string(n)});
    return days;
}

std::vector<OptionItem> StatusOptions(int category) {
    if (category == 1) return {{"Not Performed", "0"}, {"Performed", "1"}};
    return {{"UnPlanned", "0"}, {"Planned", "1"}};
}

// The list is ascending and includes shownYear even outside the range, without filling the gap. If
// the program clock says 2024, one year either side and a shown 2019 give 2019, 2023, 2024, 2025.
// Negative spans count as 0, so the current year is present too.
std::vector<OptionItem> YearOptions(int shownYear, int yearsBefore, int yearsAfter) {
    const int thisYear = ProgramClock::Today().year;
    const int first = thisYear - std::max(yearsBefore, 0);
    const int last = thisYear + std::max(yearsAfter, 0);
    std::vector<OptionItem> years;
    const auto add = [&](int year) { years.push_back({std::to_string(year), std::to_string(year)}); };
    if (shownYear < first) add(shownYear);
    for (int year = first; year <= last; ++year) add(year);
    if (shownYear > last) add(shownYear);
    return years;
}

std::vector<OptionItem> RecordNumberOptions(int count) {
    std::vector<OptionItem> out;
    for (int n = 1; n <= count; ++n) out.push_back({std::to_string(n), std::to_string(n)});
    return out;
}

namespace {
// Accepts the text only if the number reaches its end: "12a" gives the fallback. Empty and
// out-of-range text make stoi throw, which ends in the fallback as well.
int IntOr(const std::string& text, int fallback) {
    try {
        size_t used = 0;
        const int v = std::stoi(text, &used);
        return used == text.size() ? v : fallback;
    } catch (...) {
        return fallback;
    }
}

// Index -1 accompanies a reference by name; the token overloads at the end pass an empty name and
// the token instead.
ElementRef Named(std::string_view name) { return {std::string(name), -1}; }
std::string Str(std::string_view s) { return std::string(s); }
}  // namespace

// An absent result becomes an empty string, so callers cannot tell it from an empty value;
// GetAttribute keeps the optional for that purpose.
std::string PageDocument::GetElementValue(std::string_view name) { return Read("value", Named(name), "any").value_or(""); }
void PageDocument::SetElementValue(std::string_view name, std::string_view value) {
    Write("value", Named(name), "any", {Str(value)});
}
std::string PageDocument::GetTextValue(std::string_view name) { return Read("value", Named(name), "text").value_or(""); }
void PageDocument::SetTextValue(std::string_view name, std::string_view value) {
    Write("value", Named(name), "text", {Str(value)});
}
std::string PageDocument::GetHiddenValue(std::string_view name) {
    return Read("value", Named(name), "hidden").value_or("");
}
void PageDocument::SetHiddenValue(std::string_view name, std::string_view value) {
    Write("value", Named(name), "hidden", {Str(value)});
}
std::string PageDocument::GetTextAreaValue(std::string_view name) {
    return Read("value", Named(name), "textarea").value_or("");
}
void PageDocument::SetTextAreaValue(std::string_view name, std::string_view value) {
    Write("value", Named(name), "textarea", {Str(value)});
}
std::string PageDocument::GetSelectValue(std::string_view name) {
    return Read("selectValue", Named(name), "select").value_or("");
}
void PageDocument::SetSelectValue(std::string_view name, std::string_view value) {
    Write("selectValue", Named(name), "select", {Str(value)});
}
std::string PageDocument::GetSelectText(std::string_view name) {
    return Read("selectText", Named(name), "select").value_or("");
}
void PageDocument::SetButtonCaption(std::string_view name, std::string_view caption) {
    Write("value", Named(name), "button", {Str(caption)});
}
void PageDocument::EnableInputButton(std::string_view name, bool enable) {
    // The operation is "disabled", so the flag is inverted: enabling writes "0".
    Write("disabled", Named(name), "button", {enable ? "0" : "1"});
}
void PageDocument::EnableSelect(std::string_view name, bool enable) {
    Write("disabled", Named(name), "select", {enable ? "0" : "1"});
}
void PageDocument::EnableImageButton(std::string_view name, bool enable) {
    Write("disabled", Named(name), "image", {enable ? "0" : "1"});
}
void PageDocument::SetVisibility(std::string_view name, std::string_view visibility) {
    Write("visibility", Named(name), "any", {Str(visibility)});
}
void PageDocument::SetElementText(std::string_view name, std::string_view text) {
    Write("text", Named(name), "any", {Str(text)});
}
void PageDocument::SetElementHtml(std::string_view name, std::string_view html) {
    Write("html", Named(name), "any", {Str(html)});
}
void PageDocument::FireElementEvent(std::string_view name, std::string_view event) {
    Write("fire", Named(name), "any", {Str(event)});
}
std::optional<std::string> PageDocument::GetAttribute(std::string_view name, std::string_view attribute) {
    return Read("attr", Named(name), "any", attribute);
}
std::string PageDocument::Kind(std::string_view name) { return Read("kind", Named(name), "any").value_or(""); }
// An absent result compares unequal to "1" and so counts as not disabled.
bool PageDocument::IsDisabled(std::string_view name) { return Read("disabled", Named(name), "any") == "1"; }

void PageDocument::ClearSelect(std::string_view name) { Write("clear", Named(name), "select", {}); }
namespace {
// Appends each attribute as a name followed by its value, after the fixed arguments; text "A",
// value "1" and attribute x=y become A, 1, x, y.
std::vector<std::string> OptionArguments(std::vector<std::string> args, const PageDocument::OptionAttributes& attributes) {
    for (const auto& [attribute, value] : attributes) {
        args.push_back(attribute);
        args.push_back(value);
    }
    return args;
}
}  // namespace

void PageDocument::AppendOption(std::string_view name, std::string_view text, std::string_view value,
                                const OptionAttributes& attributes) {
    Write("append", Named(name), "select", OptionArguments({Str(text), Str(value)}, attributes));
}
void PageDocument::InsertOptionFirst(std::string_view name, std::string_view text, std::string_view value,
                                     const OptionAttributes& attributes) {
    Write("insertFirst", Named(name), "select", OptionArguments({Str(text), Str(value)}, attributes));
}
void PageDocument::InsertOptionAt(std::string_view name, std::string_view text, std::string_view value, int index,
                                  const OptionAttributes& attributes) {
    // The index must stay third, ahead of the attribute pairs.
    Write("insertBefore", Named(name), "select",
          OptionArguments({Str(text), Str(value), std::to_string(index)}, attributes));
}
// Only appends, so a caller replacing a list must call ClearSelect first.
void PageDocument::FillSelect(std::string_view name, const std::vector<OptionItem>& options) {
    for (const auto& o : options) AppendOption(name, o.text, o.value);
}
void PageDocument::RemoveSelectedOption(std::string_view name) { Write("removeSelected", Named(name), "select", {}); }
void PageDocument::SetTextAreaRows(std::string_view name, std::string_view text) {
    Write("rows", Named(name), "textarea", {std::to_string(TextAreaRows(text))});
}
void PageDocument::AddUserOption(std::string_view userName, int userId, bool keepFullName) {
    InsertOptionAt("AllUserCtrl", UserOptionText(userName, keepFullName), std::to_string(userId), 1);
}

// The fallback year 2000 is a leap year, so February with an unreadable year offers 29 days.
void PageDocument::FillDaySelect() { FillDaySelect(IntOr(GetElementValue("year"), 2000), IntOr(GetElementValue("month"), 1)); }

// Selects no day after refilling; a caller that wants one kept must set it again.
void PageDocument::FillDaySelect(int year, int month) {
    ClearSelect("cday");
    FillSelect("cday", DayOfMonthOptions(year, month));
}

void PageDocument::FillYearSelect(std::string_view name, int shownYear, int yearsBefore, int yearsAfter) {
    ClearSelect(name);
    FillSelect(name, YearOptions(shownYear, yearsBefore, yearsAfter));
    // Must follow the fill, since the option has to exist to be selected; YearOptions guarantees
    // one for shownYear.
    SetSelectValue(name, std::to_string(shownYear));
}

// Positions count from 1; a position outside 1 to count has no matching option, and a count of 0
// leaves the list empty.
void PageDocument::FillRecordNumberSelect(std::string_view name, int count, int position) {
    ClearSelect(name);
    FillSelect(name, RecordNumberOptions(count));
    SetSelectValue(name, std::to_string(position));
}

void PageDocument::FillStatusSelect(int category) {
    ClearSelect("status");
    FillSelect("status", StatusOptions(category));
}

std::string PageDocument::GetElementValue(int token) { return Read("value", {{}, token}, "any").value_or(""); }
std::optional<std::string> PageDocument::GetAttribute(int token, std::string_view attribute) {
    return Read("attr", {{}, token}, "any", attribute);
}

}  // namespace vexlo
