#pragma once
// The page of a web view as a PageDocument: reads run a script and wait for
// its result; writes are queued and sent as one script.
#include <string>
#include <vector>

#include "PageDocument.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _JSCValue JSCValue;

namespace vexlo {

class WebPageDocument : public PageDocument {
public:
    explicit WebPageDocument(WebKitWebView* view) : view_(view) {}
    ~WebPageDocument() override;

    std::optional<std::string> Read(const char* what, const ElementRef& ref, const char* kind,
                                    std::string_view arg = {}) override;
    void Write(const char* op, const ElementRef& ref, const char* kind, std::vector<std::string> args) override;
    std::vector<std::pair<std::string, std::string>> Options(std::string_view name) override;
    bool Exists(std::string_view name) override;
    void Flush() override;

    // Runs one script and returns its string result (queued writes go first).
    std::optional<std::string> EvaluateString(const std::string& script);
    [[nodiscard]] WebKitWebView* View() const { return view_; }
    // Forgets queued writes (the page is gone).
    void Discard() { pending_.clear(); }

private:
    JSCValue* Evaluate(const std::string& script);

    WebKitWebView* view_;
    std::vector<std::string> pending_;
};

}  // namespace vexlo
