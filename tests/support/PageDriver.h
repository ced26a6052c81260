#pragma once
// Drives the real page host as a person would: clicks, selections, ticks and
// typing on page elements, each followed by waiting until every handler it
// caused (a navigation included) has finished. Reads element state back and
// records the message boxes the program shows, answering them from a queue.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/MessageBox.h"

namespace vexlo {

class CExSetupView;

namespace testing {

class MessageBoxRecorder {
public:
    MessageBoxRecorder();   // installs itself as the program's message-box and page-alert hook
    ~MessageBoxRecorder();  // and removes itself
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Queues the answer to the next box (IDOK, IDYES, IDNO, IDCANCEL).
    void Answer(int result) { answers_.push_back(result); }
    // Boxes shown and not yet taken with Next().
    [[nodiscard]] const std::deque<platform::MessageBoxRequest>& Pending() const { return shown_; }
    std::optional<platform::MessageBoxRequest> Next();
    // A box that needed an answer none was queued for, since the last call.
    std::optional<std::string> TakeUnanswered();
    [[nodiscard]] size_t QueuedAnswers() const { return answers_.size(); }
    // The oldest page alert not yet taken (every alert is closed with OK).
    std::optional<std::string> NextAlert();

private:
    int Respond(const platform::MessageBoxRequest& request);

    std::deque<int> answers_;
    std::deque<platform::MessageBoxRequest> shown_;
    std::deque<std::string> alerts_;
    std::optional<std::string> unanswered_;
};

class PageDriver {
public:
    explicit PageDriver(CExSetupView& view) : view_(view) {}

    // Each action returns an error text, empty when it was carried out.
    std::string Open(const std::string& page);
    std::string Click(const std::string& name);
    std::string Choose(const std::string& name, const std::string& value, bool byText = false);
    std::string Check(const std::string& name, const std::string& value);
    std::string Type(const std::string& name, const std::string& text);
    bool WaitIdle(int timeoutMs = 10000);

    // Element state; nullopt when the element is missing.
    std::optional<std::string> Value(const std::string& name);
    std::optional<std::string> Text(const std::string& name);  // white space folded, trimmed
    std::optional<std::vector<std::pair<std::string, std::string>>> Options(const std::string& name);
    std::optional<std::string> Selected(const std::string& name);
    std::optional<bool> Enabled(const std::string& name);
    std::optional<bool> Visible(const std::string& name);
    std::optional<std::string> Attribute(const std::string& name, const std::string& attribute);
    // Runs a script in the page and returns its string result.
    std::optional<std::string> Evaluate(const std::string& script);

private:
    std::string Act(const std::string& script);
    CExSetupView& view_;
};

}  // namespace testing
}  // namespace vexlo
