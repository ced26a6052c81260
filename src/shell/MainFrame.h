#pragma once
// The main window's frame: the tray icon and its menu (show or hide the
// program, mute meal alarms per user or altogether, the tip of the day, exit),
// closing that only hides the window, the data export, and the time-change
// handling.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Tray.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkMenu GtkMenu;
typedef struct _GtkWidget GtkWidget;

namespace vexlo::shell {

class CExSetupApp;
class CMealAlarms;

// Commands of the tray menu.
inline constexpr unsigned kShowCommand = 32771;
inline constexpr std::array<unsigned, 5> kUserCommands = {32780, 32781, 32782, 32783, 32775};
inline constexpr unsigned kMuteAllCommand = 32784;
inline constexpr unsigned kTipCommand = 32786;
inline constexpr unsigned kExitMenuCommand = 32772;
inline constexpr unsigned kStartAtLoginCommand = 32790;
inline constexpr unsigned kExportDataCommand = 32792;
inline constexpr unsigned kTrayBlockTimer = 299;

struct TrayMenuItem {
    std::string text;  // with its & mnemonic
    unsigned command = 0;  // 0: a separator or a submenu
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<TrayMenuItem> submenu;
};

class CMainFrame {
public:
    CMainFrame(CExSetupApp& app, GtkWindow* window);
    ~CMainFrame();  // removes the tray icon
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The view's meal alarms, which receive the mute switches.
    void SetAlarms(CMealAlarms* alarms);

    // The window's close button: hides the program (only Exit ends it).
    void OnClose();
    void OnCommand(unsigned command);
    void OnTrayButton(platform::TrayButton button);
    // The system clock was set.
    void OnTimeChange();

    [[nodiscard]] bool IsShown() const;
    void ShowProgram();
    void HideProgram();

    // The tray menu as its update handlers show it now.
    [[nodiscard]] std::vector<TrayMenuItem> TrayMenu() const;
    // The tray menu as it was last brought up to date: what the status icon
    // pops up or the indicator's host shows.
    [[nodiscard]] std::vector<TrayMenuItem> ShownTrayMenu() const;
    // The menu while it is open (null when it is not).
    [[nodiscard]] GtkMenu* OpenMenu() const { return menuOpen_ ? menu_ : nullptr; }
    // Chooses an entry of the open menu by its text ("Users List/NAME"; the &
    // may be left out), as a click on it; false when there is no such entry.
    bool ChooseTrayItem(const std::string& path);
    [[nodiscard]] bool TrayBlocked() const { return trayBlocked_; }
    [[nodiscard]] platform::TrayIcon::Kind TrayKind() const { return tray_->GetKind(); }

    // Fills the Users List from the alarms' user table.
    void RefreshUsersList();
    // Brings the menu up to date: the users, Show or Hide, the checks, Start
    // at Login from its file, and the midnight block (while it lasts every
    // entry is disabled). The one routine for both tray kinds: before the
    // status icon's menu pops up, when the indicator's host is about to show
    // it, after every command and whenever the window is shown or hidden.
    void RefreshTrayMenu();

private:
    void BuildMenu();
    void OnMenuAboutToShow();
    void ToggleUser(int entry);
    void ToggleMuteAll();
    void ToggleStartAtLogin();
    // Asks for a folder, writes the data there as CSV files and says what was
    // written or why not.
    void ExportData();
    [[nodiscard]] bool MenuBlocked() const;

    CExSetupApp& app_;
    GtkWindow* window_;
    CMealAlarms* alarms_ = nullptr;
    std::unique_ptr<platform::TrayIcon> tray_;
    GtkMenu* menu_ = nullptr;
    // The menu's entries in the order of TrayMenu(), submenu entries after
    // their parent; kept and updated in place.
    std::vector<GtkWidget*> menuItems_;
    bool updatingMenu_ = false;  // check states set by the refresh are no commands
    bool menuOpen_ = false;
    bool trayBlocked_ = false;
    bool firstFillDone_ = false;
    bool muteAll_ = false;
    std::array<int, 5> userIds_{};
    std::array<std::string, 5> userNames_;
    // Each entry's own sound choice; while mute all is on every entry shows
    // unchecked and these are kept to be restored.
    std::array<bool, 5> userSound_{};
    std::vector<GtkWindow*> hiddenWindows_;
};

}  // namespace vexlo::shell
