#pragma once
// The page host: a web view showing the program's pages. It serves the
// compiled-in resources under "res://Vexlo.exe/", wires each loaded page to the
// controllers, hands page events to them one at a time, lets the controller of
// a page decide about unsaved changes before the page is left, and relays the
// data-changed notification.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "WebPageDocument.h"
#include "platform/BusyCursor.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitPrintOperation WebKitPrintOperation;

namespace vexlo {

inline constexpr unsigned kDataChangedMessage = 0xBEC4;

class CExSetupView {
public:
    // The main window's view, or the view of a dialog showing one page of the
    // program (About, Utility): no controllers, no tip, no zoom or title of
    // the main window; it only shows its page and answers the page's alerts.
    enum class Role { Main, Dialog };
    explicit CExSetupView(Role role = Role::Main);
    ~CExSetupView();
    CExSetupView(const CExSetupView&) = delete;
    CExSetupView& operator=(const CExSetupView&) = delete;

    [[nodiscard]] GtkWidget* Widget() const;
    [[nodiscard]] WebKitWebView* WebView() const { return view_; }

    // "res://Vexlo.exe/" + name.
    static std::string PageUrl(std::string_view name);
    void Navigate(const std::string& url);
    void LoadFromResource(std::string_view name);
    // Leaves the page shown as a navigation would (its controller's
    // OnBeforeUnload(…, 0), while the page can still be read and saved), after
    // every event already waiting, then runs `then`: the program ends this way.
    void LeavePage(std::function<void()> then);

    // The page shown now.
    WebPageDocument& Document() { return *document_; }
    [[nodiscard]] const std::string& CurrentForm() const { return form_; }

    // The data-changed notification: wParam 0 is answered with the message
    // number, 2 and 3 make the page reload what the handheld side changed.
    long OnDataChanged(unsigned long wParam);
    // Runs before the page reloads after a data change (the meal alarms).
    void SetDataChangedHook(std::function<void()> hook) { dataChangedHook_ = std::move(hook); }

    // The tip-of-the-day dialog, shown modally once per run when the first
    // page is complete (unless the setting ShowTip is "0") and from the tray.
    void SetTipDialog(std::function<void()> dialog) { tipDialog_ = std::move(dialog); }
    void ShowTipOfTheDay();

    // Browser text size, 0 (smallest) to 4 (largest); 2 is medium.
    [[nodiscard]] int GetZoom() const;
    void SetZoom(int zoom);

    // True while a page loads, an event waits or a handler runs.
    [[nodiscard]] bool IsBusy() const;
    // The number of the last ping the page sent back (__vx.ping(n)): every
    // page event sent before it has been handled.
    [[nodiscard]] int LastPing() const { return lastPing_; }
    // How many readiness changes of pages have been handled (page loads).
    [[nodiscard]] long ReadinessChangesHandled() const { return readinessChangesHandled_; }
    // Runs the main loop until no page loads and every event the page sent
    // has been handled; false after the time-out.
    bool WaitUntilIdle(int timeoutMs);
    // Extra folder searched for pages before the compiled-in ones (tests).
    static void SetExtraPageFolder(std::filesystem::path folder);
    // The view of the dialog opened last and still open, or null.
    static CExSetupView* TopDialogView();
    [[nodiscard]] Role GetRole() const { return role_; }

    // Printing: the page's print() opens the print dialog with the page-setup
    // values of the registry. After PrintNextToFile the next print() writes
    // that PDF file without asking (documentation and tests).
    void PrintNextToFile(std::filesystem::path file) { printToFile_ = std::move(file); }
    // Print requests the page made, print operations that ended (printed or
    // cancelled), and the message of the last one that failed.
    [[nodiscard]] int PrintsRequested() const { return printsRequested_; }
    [[nodiscard]] int PrintsEnded() const { return printsEnded_; }
    [[nodiscard]] const std::string& LastPrintError() const { return printError_; }

private:
    struct PageEvent;
    void Enqueue(PageEvent event);
    void Drain();
    void Handle(PageEvent& event);
    void Wire(const std::string& form, const std::string& dispatchForm);
    void RunLeavePath();
    bool DecideNavigation(WebKitPolicyDecision* decision);
    void OnLoadChanged(int event);
    void OnPrint(WebKitPrintOperation* operation);

    Role role_ = Role::Main;
    std::string homePage_;  // the page shown again when the page's process ends
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<WebPageDocument> document_;
    std::string form_;
    std::string dispatchForm_;
    std::string documentKey_;  // of the document whose readiness changed last
    std::deque<PageEvent> queue_;
    bool dispatching_ = false;
    bool loading_ = false;
    bool leaveApproved_ = false;
    int lastPing_ = -1;
    long readinessChangesHandled_ = 0;
    std::optional<int> savedZoom_;
    std::function<void()> dataChangedHook_;
    std::function<void()> tipDialog_;
    bool tipShown_ = false;
    bool tipOpen_ = false;
    std::optional<std::filesystem::path> printToFile_;
    int printsRequested_ = 0;
    int printsEnded_ = 0;
    std::optional<platform::BusyCursor> printBusy_;  // while a print job is prepared
    std::string printError_;

    friend struct ViewSignals;
};

// The keyboard filter of the pages: Escape does nothing, and with Control only
// cut, copy, paste and undo reach the page (so Ctrl+P, Ctrl+N do nothing).
bool IsKeySwallowed(unsigned keyval, bool control);

// The view of the main window, or null.
CExSetupView* GetView();
GtkWindow* GetMainWindowHandle();

}  // namespace vexlo
