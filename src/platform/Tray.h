#pragma once
// The program's icon in the notification area. Where a StatusNotifier host
// runs (most desktops) it is an indicator item whose menu the host opens;
// elsewhere a GtkStatusIcon reporting left and right button presses. With no
// notification area at all the icon is simply not seen (see the README for
// how a hidden window comes back).
#include <functional>
#include <string>

typedef struct _GtkMenu GtkMenu;
typedef struct _GdkPixbuf GdkPixbuf;

namespace vexlo::platform {

enum class TrayButton { Left, Right };

class TrayIcon {
public:
    // `onPress` is called for left and right button presses (status icon).
    // An indicator has no presses: its owner hands it the menu with ShowMenu
    // and hands it again whenever the menu changes.
    TrayIcon(const std::string& tooltip, std::function<void(TrayButton)> onPress);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Opens the menu at the pointer (status icon), or hands it to the
    // indicator host, which opens it itself. The icon keeps a reference.
    void ShowMenu(GtkMenu* menu);
    [[nodiscard]] bool IsIndicator() const { return indicator_ != nullptr; }

private:
    void* indicator_ = nullptr;  // AppIndicator*
    void* statusIcon_ = nullptr;  // GtkStatusIcon*
    GtkMenu* menu_ = nullptr;
    std::function<void(TrayButton)> onPress_;
};

// The program's icon at this size in pixels (a new reference).
GdkPixbuf* ProgramIcon(int size);

// True when a StatusNotifier host is registered on the session bus.
bool HasStatusNotifierHost();

// A desktop notification (freedesktop notifications); nothing when there is
// no notification service.
void ShowDesktopNotification(const std::string& summary, const std::string& body);

// Calls `changed` on the main loop whenever the system clock is set
// (a timerfd with cancel-on-set on the real-time clock).
void WatchSystemClock(std::function<void()> changed);

}  // namespace vexlo::platform
