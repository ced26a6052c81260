#pragma once
// The program from start to exit: single instance, working folder, data
// source, main window with the page host, and the window-message channel.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BusyCursor.h"
#include "platform/CommandLine.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace vexlo {

class CExSetupView;
class ChangeWatch;

namespace platform {
class WindowChannel;
}

namespace shell {

class PageControllers;
class Splash;
class CMainFrame;
class CMealAlarms;

inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned long kExitCommand = 32772;

class CExSetupApp {
public:
    CExSetupApp();
    ~CExSetupApp();
    // Runs the program; returns the process exit status.
    int Run(const platform::CommandLine& commandLine);
    // Starts the program without entering the main loop: kRunning when it is
    // up, else the exit status (a second start that handed over, a failure).
    int Start(const platform::CommandLine& commandLine);
    static constexpr int kRunning = -1;

    [[nodiscard]] CExSetupView* View() const { return view_.get(); }
    [[nodiscard]] GtkWindow* Frame() const { return frame_; }
    [[nodiscard]] bool ExitRequested() const { return exitRequested_; }
    [[nodiscard]] CMainFrame* MainFrame() const { return mainFrame_.get(); }
    [[nodiscard]] CMealAlarms* Alarms() const { return alarms_.get(); }

    // Brings the window forward: restored, shown maximised when hidden, on top,
    // with an open dialog of its own in front.
    void BringForward();
    // Ends the program at a person's request (the window's close button, the
    // tray's Exit command): the page shown is left first, as for a
    // navigation, so that its controller can offer to save; then the main
    // loop ends.
    void Exit();
    // Answers a window message sent to the program.
    long OnWindowMessage(unsigned msg, unsigned long wParam, long lParam);

private:
    // The main window (hidden) with its page host, after the splash when
    // asked: the first thing a start does, so that a window is there at once
    // and the page engine comes up while the data is made ready.
    void CreateFrameAndView(bool withSplash);
    // The main window with the start page: its load first, then the tray,
    // the meal alarms and the showing (unless hidden).
    bool OpenMainWindow(bool startHidden);
    void SetUpMainWindow(bool startHidden);
    // A start-up failure, shown without the splash in front of it.
    void ShowStartupError(const std::string& message);
    void EndMainLoop();
    // On a shared server: saves of other desks refresh the open page as a
    // synchronisation does.
    void WatchOtherDesks();
    // Another desk saved: the page is refreshed now, or once its unsaved
    // edits were saved or given up (a refresh would drop them).
    void OtherDeskSaved();
    // A 1280 x 900 window showing the page once its load has been handled;
    // false (and why, on standard error) when it never finished loading.
    bool ShowPageAlone(const std::string& page);
    int TakeScreenshot(const std::string& file, const std::string& page);
    // Shows a page as a screenshot run does, then prints it to a PDF file
    // through the page's print_report() and the program's print operation.
    int PrintPage(const std::string& file, const std::string& page);

    std::unique_ptr<Splash> splash_;
    GtkWindow* frame_ = nullptr;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<CExSetupView> view_;
    std::unique_ptr<CMealAlarms> alarms_;
    std::unique_ptr<platform::WindowChannel> channel_;
    std::unique_ptr<PageControllers> controllers_;
    std::unique_ptr<ChangeWatch> otherDesks_;
    unsigned otherDeskRetry_ = 0;  // a refresh waits for the page's edits
    unsigned channelSource_ = 0;
    bool exitRequested_ = false;
    bool leaving_ = false;
    // The wait cursor from the window's first showing to the start page, and while the program ends.
    std::optional<platform::BusyCursor> busy_;
    bool startPageRequested_ = false;  // the start page is loading in a window not yet set up
    unsigned openSource_ = 0;         // a second start asked a windowless program for its window
    bool secondStartHidden_ = false;  // ... with -ShellMin
};

}  // namespace shell
}  // namespace vexlo
