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
    enum class Kind { Indicator, StatusIcon };

    // `onPress` is called for left and right button presses (status icon).
    // `onMenuAboutToShow` runs just before the menu opens: for a status icon
    // its owner calls it itself before PopUpMenu; an indicator's host asks
    // for it (the menu's about-to-show) whenever it is going to open the menu.
    //
    // The kind follows the desktop: an indicator where a StatusNotifier host
    // is registered, else a status icon. VEXLO_TRAY_KIND=indicator or
    // status-icon chooses it (tests): an indicator without a host is then
    // not registered anywhere, but its menu is handled as the host would.
    TrayIcon(const std::string& tooltip, std::function<void(TrayButton)> onPress,
             std::function<void()> onMenuAboutToShow);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    [[nodiscard]] Kind GetKind() const { return kind_; }
    [[nodiscard]] bool IsIndicator() const { return kind_ == Kind::Indicator; }

    // The menu, built once by its owner and kept up to date in place. An
    // indicator hands it to its host, which opens it itself.
    void SetMenu(GtkMenu* menu);
    // Status icon: opens the menu at the pointer.
    void PopUpMenu();
    // What the indicator's host does when a person clicks the icon: the
    // menu's about-to-show, then the menu opens (the scenario runner's
    // "tray right" on an indicator; the real host arrives through D-Bus).
    void HostOpensMenu();

private:
    Kind kind_ = Kind::StatusIcon;
    void* indicator_ = nullptr;  // AppIndicator*, when a host is there
    void* statusIcon_ = nullptr;  // GtkStatusIcon*
    void* menuRoot_ = nullptr;  // the indicator menu's exported root item (DbusmenuMenuitem*)
    unsigned long aboutToShowHandler_ = 0;
    GtkMenu* menu_ = nullptr;
    std::function<void(TrayButton)> onPress_;
    std::function<void()> onMenuAboutToShow_;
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
