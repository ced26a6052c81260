#pragma once
// The page the view shows, as the controllers reach it: elements are looked up
// by name (then id) without regard to case each time, never held between
// events. Reads are synchronous; writes may be queued until the next read,
// message box or the end of the event. The page host implements the access
// primitives on the browser engine; the helpers below are built on them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexlo {

struct OptionItem {
    std::string text;
    std::string value;
    friend bool operator==(const OptionItem&, const OptionItem&) = default;
};

// Rows a text area shows for a text: one per line, plus one for every further
// 65 characters.
int TextAreaRows(std::string_view text);
// The text the user selector shows for a name: names of 21 characters or more
// are cut to 15 followed by "..", unless the full name is asked for.
std::string UserOptionText(std::string_view name, bool keepFullName);

// The day-of-month options for a month: "01" (value "1") ... in order.
std::vector<OptionItem> DayOfMonthOptions(int year, int month);
// The status options of a log page: plan (category 0) or actual (1).
std::vector<OptionItem> StatusOptions(int category);
// The options of a year list: the years from today - yearsBefore to today +
// yearsAfter on the program clock, and the shown record's year wherever it
// lies, ascending. A page can then show every stored date, so a save never
// writes another year in its place.
std::vector<OptionItem> YearOptions(int shownYear, int yearsBefore, int yearsAfter);
// The record-number options 1 ... count.
std::vector<OptionItem> RecordNumberOptions(int count);

// An element by name (or id), or the element an event came from by its token.
struct ElementRef {
    std::string name;
    int token = -1;
};

class PageDocument {
public:
    PageDocument() = default;
    virtual ~PageDocument() = default;
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // --- access primitives -------------------------------------------------------
    // `kind` limits the element kinds accepted ("any", "text", "hidden",
    // "textarea", "select", "button", "image"); a missing element or one of
    // another kind reads as nullopt and ignores writes.
    virtual std::optional<std::string> Read(const char* what, const ElementRef& ref, const char* kind,
                                            std::string_view arg = {}) = 0;
    virtual void Write(const char* op, const ElementRef& ref, const char* kind, std::vector<std::string> args) = 0;
    virtual std::vector<std::pair<std::string, std::string>> Options(std::string_view name) = 0;
    virtual bool Exists(std::string_view name) = 0;
    // Sends queued writes.
    virtual void Flush() = 0;

    // The document shown, numbered: the page host counts up with every page
    // loaded, so that a controller, which sees every readiness change of a
    // page ("interactive", then "complete"), fills each document once.
    [[nodiscard]] long DocumentNumber() const { return documentNumber_; }
    void BeginDocument() { ++documentNumber_; }

    // --- element values and state ---------------------------------------------
    std::string GetElementValue(std::string_view name);
    void SetElementValue(std::string_view name, std::string_view value);
    std::string GetTextValue(std::string_view name);
    void SetTextValue(std::string_view name, std::string_view value);
    std::string GetHiddenValue(std::string_view name);
    void SetHiddenValue(std::string_view name, std::string_view value);
    std::string GetTextAreaValue(std::string_view name);
    void SetTextAreaValue(std::string_view name, std::string_view value);
    std::string GetSelectValue(std::string_view name);
    void SetSelectValue(std::string_view name, std::string_view value);
    std::string GetSelectText(std::string_view name);
    void SetButtonCaption(std::string_view name, std::string_view caption);
    void EnableInputButton(std::string_view name, bool enable);
    void EnableSelect(std::string_view name, bool enable);
    void EnableImageButton(std::string_view name, bool enable);
    void SetVisibility(std::string_view name, std::string_view visibility);
    void SetElementText(std::string_view name, std::string_view text);
    // Only for markup the program builds from its own values.
    void SetElementHtml(std::string_view name, std::string_view html);
    void FireElementEvent(std::string_view name, std::string_view event);
    std::optional<std::string> GetAttribute(std::string_view name, std::string_view attribute);
    // The element's kind: "text", "hidden", "textarea", "select", "button",
    // "image", or its tag name; empty when missing.
    std::string Kind(std::string_view name);
    bool IsDisabled(std::string_view name);

    // --- selection lists -------------------------------------------------------
    void ClearSelect(std::string_view name);
    // Options may carry attributes of their own (name, value pairs).
    using OptionAttributes = std::vector<std::pair<std::string, std::string>>;
    void AppendOption(std::string_view name, std::string_view text, std::string_view value,
                      const OptionAttributes& attributes = {});
    void InsertOptionFirst(std::string_view name, std::string_view text, std::string_view value,
                           const OptionAttributes& attributes = {});
    // Inserts before the option at `index` (at the end when there is none).
    void InsertOptionAt(std::string_view name, std::string_view text, std::string_view value, int index,
                        const OptionAttributes& attributes = {});
    void FillSelect(std::string_view name, const std::vector<OptionItem>& options);
    void RemoveSelectedOption(std::string_view name);
    void SetTextAreaRows(std::string_view name, std::string_view text);
    // Adds a user to "AllUserCtrl" before its second option.
    void AddUserOption(std::string_view userName, int userId, bool keepFullName);
    // Rebuilds "cday" for the month and year chosen in "month" and "year".
    void FillDaySelect();
    // The same for a month and year the caller knows (nothing is read).
    void FillDaySelect(int year, int month);
    // Replaces the options of a year list with YearOptions and selects the shown year.
    void FillYearSelect(std::string_view name, int shownYear, int yearsBefore = 10, int yearsAfter = 10);
    // Replaces the options of a list with 1 ... count and selects `position`.
    void FillRecordNumberSelect(std::string_view name, int count, int position);
    // Replaces the options of "status" with the plan or actual statuses.
    void FillStatusSelect(int category);

    // --- the element an event came from ---------------------------------------
    std::string GetElementValue(int token);
    std::optional<std::string> GetAttribute(int token, std::string_view attribute);

private:
    long documentNumber_ = 0;
};

// True once for each document: at the first of its readiness changes that
// reaches the controller holding this.
class FirstReadiness {
public:
    bool Take(const PageDocument& doc) {
        if (doc.DocumentNumber() == filled_) return false;
        filled_ = doc.DocumentNumber();
        return true;
    }
    // The next readiness change fills the page again (the page was left).
    void Reset() { filled_ = -1; }

private:
    long filled_ = -1;
};

}  // namespace vexlo

namespace vexlo {

// The element a page event came from: a click on a wired button or image, a
// change of a watched select, or the document itself for readiness changes.
class PageElement {
public:
    PageElement(PageDocument& doc, int token, std::string name, bool isImageInput,
                std::optional<std::string> clickedValue = std::nullopt)
        : doc_(doc), token_(token), name_(std::move(name)), image_(isImageInput), clicked_(std::move(clickedValue)) {}
    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] bool IsImageInput() const { return image_; }
    [[nodiscard]] int Token() const { return token_; }
    std::string Value() { return doc_.GetElementValue(token_); }
    // The value the element had when it was clicked (read now when not carried).
    std::string ClickedValue() { return clicked_ ? *clicked_ : Value(); }
    std::optional<std::string> Attribute(std::string_view attribute) { return doc_.GetAttribute(token_, attribute); }

private:
    PageDocument& doc_;
    int token_;
    std::string name_;
    bool image_;
    std::optional<std::string> clicked_;
};

}  // namespace vexlo
