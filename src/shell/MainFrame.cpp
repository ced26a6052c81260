/*
 * Keeps the tray menu in step with the program's state and hides or shows the main window together
 * with its dialogs. The menu is described by a plain list of entries computed from that state; GTK
 * widgets are made from it once, and later refreshes write a new list onto the same widgets by
 * position. A chosen entry is queued to the main loop, changes the state there and, unless it ends
 * the program, leads to another refresh. The users and their sound settings are shared with the
 * alarms object, which supplies the list and is told of each choice. Just after midnight, or while
 * the alarms report a rollover, the menu is blocked.
 */
#include "MainFrame.h"

#include <gtk/gtk.h>

#include <chrono>

#include "ExSetupApp.h"
#include "MealAlarms.h"
#include "controllers/reports/CsvExport.h"
#include "data/DbSession.h"
#include "pagehost/ExSetupView.h"
#include "platform/Autostart.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProgramClock.h"
#include "platform/Text.h"
#include "platform/Timers.h"

namespace vexlo::shell {

namespace {
constexpr std::size_t kNameChars = 20;

// Turns the "&" that marks a shortcut letter into GTK's "_", and doubles a real underscore so that
// GTK shows it as text. "Mute &All" becomes "Mute _All", and "a_b" becomes "a__b".
std::string GtkLabel(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '_') out += "__";
        else if (c == '&') out += '_';
        else out += c;
    }
    return out;
}

// What an entry's handler needs to run its command. The signal connection owns one copy and each
// queued command its own, both freed through GLib's destroy callbacks, so a queued command does
// not depend on the widget's copy.
struct ItemData {
    CMainFrame* frame;
    unsigned command;
};
}  // namespace

// The menu is built before any alarms object is known, so its user entries start out empty and
// disabled until SetAlarms.
CMainFrame::CMainFrame(CExSetupApp& app, GtkWindow* window) : app_(app), window_(window) {
    tray_ = std::make_unique<platform::TrayIcon>(
        "Vexlo", [this](platform::TrayButton b) { OnTrayButton(b); }, [this] { OnMenuAboutToShow(); });
    BuildMenu();
    tray_->SetMenu(menu_);
    // However the window comes or goes (Show/Hide, the close button, a second
    // start, start-up), the menu's first entry follows.
    for (const char* signal : {"show", "hide"})
        g_signal_connect_after(window_, signal, G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                   static_cast<CMainFrame*>(self)->RefreshTrayMenu();
                               }),
                               this);
    platform::WatchSystemClock([this] { OnTimeChange(); });
}

// The clock callback, the timer and the window's handlers hold a plain pointer to this object, so
// they are removed before its members go. The window must still exist at this point. The tray is
// released before the menu it was given.
CMainFrame::~CMainFrame() {
    platform::WatchSystemClock({});
    platform::Timers::KillAll(this);
    g_signal_handlers_disconnect_by_data(window_, this);
    tray_.reset();
    if (menu_) {
        gtk_widget_destroy(GTK_WIDGET(menu_));
        g_object_unref(menu_);
    }
}

// The alarms object is not owned here. The refresh fills the users list at once, unless the menu
// is blocked; with null the list stays as it was.
void CMainFrame::SetAlarms(CMealAlarms* alarms) {
    alarms_ = alarms;
    RefreshTrayMenu();
}

bool CMainFrame::IsShown() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void CMainFrame::HideProgram() {
    // Every window of the program with a title goes: the main window and its dialogs.
    hiddenWindows_.clear();
    // GTK hands over the list itself but no references to the windows in it, so just the list is
    // freed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (window == window_ || !title || !*title || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
        // Only a window directly transient for the main window is hidden and remembered.
        if (gtk_window_get_transient_for(window) != window_) continue;
        gtk_widget_hide(GTK_WIDGET(window));
        hiddenWindows_.push_back(window);
    }
    g_list_free(windows);
    gtk_widget_hide(GTK_WIDGET(window_));
}

// Also serves when the window is already visible, to bring it forward. The main window is
// presented first so that the dialogs presented after it end up in front.
void CMainFrame::ShowProgram() {
    gtk_window_maximize(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    GList* windows = gtk_window_list_toplevels();
    // A dialog may have been destroyed while hidden. Its stored pointer is therefore looked up
    // among the present toplevels before it is used.
    for (GtkWindow* hidden : hiddenWindows_)
        if (g_list_find(windows, hidden)) gtk_window_present(hidden);
    g_list_free(windows);
    hiddenWindows_.clear();
}

// Closing hides the program instead of ending it; if it is already hidden, the same call shows it
// again.
void CMainFrame::OnClose() {
    if (IsShown()) HideProgram();
    else ShowProgram();
}

bool CMainFrame::MenuBlocked() const { return trayBlocked_ || (alarms_ && alarms_->InRollover()); }

void CMainFrame::OnTrayButton(platform::TrayButton button) {
    if (button == platform::TrayButton::Left) {
        ShowProgram();
        return;
    }
    if (tray_->IsIndicator()) {
        // An indicator has no presses of its own: its host opens the menu.
        tray_->HostOpensMenu();
        return;
    }
    if (MenuBlocked()) return;  // the menu stays closed
    // The labels and checks are brought up to date before the menu appears. The open flag set next
    // is cleared by the menu's "deactivate" handler.
    RefreshTrayMenu();
    menuOpen_ = true;
    tray_->PopUpMenu();
}

void CMainFrame::OnMenuAboutToShow() {
    // The host opens the menu whatever we say: during the block every entry
    // is disabled instead (RefreshTrayMenu).
    RefreshTrayMenu();
    menuOpen_ = true;
}

void CMainFrame::RefreshUsersList() {
    if (!alarms_) return;
    alarms_->RefreshUserTable();
    const auto& users = alarms_->Users();
    // The loop overwrites the ids as it goes, so earlier users are looked up in this copy. If 3, 5
    // becomes 7, 3, the first slot already holds 7 when the second is checked, and only the copy
    // still shows that 3 was known.
    const std::array<int, 5> before = userIds_;
    for (size_t k = 0; k < userIds_.size(); ++k) {
        // Id 0 marks an empty slot. Users beyond the fifth get no entry.
        const int id = k < users.size() ? users[k].id : 0;
        const bool changed = id != userIds_[k];
        if (id) {
            bool known = false;
            for (const int b : before) known = known || (b == id);
            // On the first fill every user starts with sound on; later only a user who was not in
            // the list before does.
            if (!firstFillDone_ || !known) userSound_[k] = true;
            userNames_[k] = CutCharacters(users[k].name, kNameChars);
        } else {
            userNames_[k].clear();
            userSound_[k] = false;
        }
        userIds_[k] = id;
        // The alarms hear of every entry whose user changed, so that the menu
        // and the alarms agree.
        if (changed && id) alarms_->SetUserSound(id, userSound_[k]);
    }
    firstFillDone_ = true;
}

// The number and order of entries must stay the same from call to call, because RefreshTrayMenu
// matches them to widgets by position. That is why empty user slots still give a disabled entry.
// Command 0 without a submenu means a separator.
std::vector<TrayMenuItem> CMainFrame::TrayMenu() const {
    std::vector<TrayMenuItem> menu;
    const auto entry = [](std::string text, unsigned command, bool enabled = true, bool checkable = false,
                          bool checked = false) {
        TrayMenuItem item;
        item.text = std::move(text);
        item.command = command;
        item.enabled = enabled;
        item.checkable = checkable;
        item.checked = checked;
        return item;
    };
    menu.push_back(entry(IsShown() ? "Hide" : "Show", kShowCommand));
    TrayMenuItem users = entry("&Users List", 0);
    // Mute all only hides the checks; the choices in userSound_ stay, ready for when it ends.
    for (size_t k = 0; k < userIds_.size(); ++k)
        users.submenu.push_back(entry(userNames_[k], kUserCommands[k], userIds_[k] != 0, true,
                                      userIds_[k] != 0 && userSound_[k] && !muteAll_));
    menu.push_back(users);
    menu.push_back(entry("Mute &All", kMuteAllCommand, true, true, muteAll_));
    menu.push_back(entry("Ti&p of the Day...", kTipCommand));
    menu.push_back(entry("", 0));
    menu.push_back(entry("E&xit", kExitMenuCommand));
    // Added at the end, so that the entries above keep their positions.
    menu.push_back(entry("", 0));
    // The login setting is asked for each time instead of being kept here, so the check follows
    // its real state.
    menu.push_back(entry("Start at &Login", kStartAtLoginCommand, true, true, platform::StartsAtLogin()));
    menu.push_back(entry("Export &Data...", kExportDataCommand));
    return menu;
}

void CMainFrame::BuildMenu() {
    menuItems_.clear();
    const auto build = [this](const std::vector<TrayMenuItem>& items, auto& self) -> GtkWidget* {
        GtkWidget* menu = gtk_menu_new();
        for (const TrayMenuItem& item : items) {
            GtkWidget* widget;
            if (item.command == 0 && item.submenu.empty()) {
                widget = gtk_separator_menu_item_new();
            } else if (item.checkable) {
                widget = gtk_check_menu_item_new_with_mnemonic(GtkLabel(item.text).c_str());
            } else {
                widget = gtk_menu_item_new_with_mnemonic(GtkLabel(item.text).c_str());
            }
            // A parent is stored before its submenu is built, which gives the order
            // RefreshTrayMenu walks: Show or Hide is 0, the users list 1, its five users 2 to 6,
            // Mute All 7.
            menuItems_.push_back(widget);
            if (!item.submenu.empty()) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), self(item.submenu, self));
            if (item.command) {
                g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                          auto* d = static_cast<ItemData*>(data);
                                          // A check state set by the refresh is not a choice.
                                          if (d->frame->updatingMenu_) return;
                                          // Commands run once the menu has closed.
                                          g_idle_add_full(G_PRIORITY_HIGH_IDLE, +[](gpointer p) -> gboolean {
                                              auto* chosen = static_cast<ItemData*>(p);
                                              chosen->frame->OnCommand(chosen->command);
                                              return G_SOURCE_REMOVE;
                                          }, new ItemData(*d), [](gpointer p) { delete static_cast<ItemData*>(p); });
                                      }),
                                      new ItemData{this, item.command},
                                      [](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); },
                                      GConnectFlags(0));
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
        }
        gtk_widget_show_all(menu);
        return menu;
    };
    GtkWidget* menu = build(TrayMenu(), build);
    // A new menu has a floating reference. Taking it over makes this object an owner, and the
    // destructor gives it back.
    menu_ = GTK_MENU(g_object_ref_sink(menu));
    g_signal_connect(menu_, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer self) {
                         static_cast<CMainFrame*>(self)->menuOpen_ = false;
                     }),
                     this);
    RefreshTrayMenu();
}

// While the menu is blocked the users are not read again and every entry is made insensitive,
// whatever its own state says.
void CMainFrame::RefreshTrayMenu() {
    if (!menu_) return;
    const bool blocked = MenuBlocked();
    if (!blocked) RefreshUsersList();
    const std::vector<TrayMenuItem> model = TrayMenu();
    // Setting a check from code makes GTK emit "activate" just as a click does. This flag lets the
    // handler tell the two apart; without it a refresh would run the commands.
    updatingMenu_ = true;
    size_t next = 0;
    const auto apply = [&](const std::vector<TrayMenuItem>& items, auto& self) -> void {
        for (const TrayMenuItem& item : items) {
            if (next >= menuItems_.size()) return;
            GtkWidget* widget = menuItems_[next++];
            // A separator has nothing to update, but it has already used up its position, so the
            // entries after it still match.
            if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) continue;
            const std::string label = GtkLabel(item.text);
            const char* shown = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
            if (!shown || label != shown) gtk_menu_item_set_label(GTK_MENU_ITEM(widget), label.c_str());
            gtk_widget_set_sensitive(widget, item.enabled && !blocked);
            if (GTK_IS_CHECK_MENU_ITEM(widget) &&
                gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != item.checked)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
            self(item.submenu, self);
        }
    };
    apply(model, apply);
    updatingMenu_ = false;
}

// Reads the menu back from the widgets, not from the state, so it tells what GTK really holds.
// Labels come in GTK's form, such as "Mute _All", and the command is just 1 for an entry that can
// be chosen, not its real number.
std::vector<TrayMenuItem> CMainFrame::ShownTrayMenu() const {
    const auto read = [](GtkMenuShell* shell, auto& self) -> std::vector<TrayMenuItem> {
        std::vector<TrayMenuItem> items;
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList* c = children; c; c = c->next) {
            if (!GTK_IS_MENU_ITEM(c->data)) continue;
            TrayMenuItem item;
            if (!GTK_IS_SEPARATOR_MENU_ITEM(c->data)) {
                GtkMenuItem* widget = GTK_MENU_ITEM(c->data);
                const char* label = gtk_menu_item_get_label(widget);
                item.text = label ? label : "";
                item.enabled = gtk_widget_get_sensitive(GTK_WIDGET(widget));
                item.checkable = GTK_IS_CHECK_MENU_ITEM(widget);
                item.checked = item.checkable && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
                if (GtkWidget* sub = gtk_menu_item_get_submenu(widget)) item.submenu = self(GTK_MENU_SHELL(sub), self);
                else item.command = 1;  // an entry that can be chosen
            }
            items.push_back(std::move(item));
        }
        g_list_free(children);
        return items;
    };
    return menu_ ? read(GTK_MENU_SHELL(menu_), read) : std::vector<TrayMenuItem>{};
}

// Activates an entry by its labels, joined with "/" and compared without shortcut marks. "Users
// List/Ann" first finds the list, then looks for Ann in its submenu. False means an entry was
// missing or disabled, or the path went on below one without a submenu. On true the command has
// only been queued and runs later from the main loop.
bool CMainFrame::ChooseTrayItem(const std::string& path) {
    if (!menu_) return false;
    GtkMenuShell* shell = GTK_MENU_SHELL(menu_);
    std::string rest = path;
    for (;;) {
        const auto slash = rest.find('/');
        const std::string part = platform::WithoutMnemonics(rest.substr(0, slash));
        GtkWidget* found = nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList* c = children; c && !found; c = c->next) {
            if (!GTK_IS_MENU_ITEM(c->data) || GTK_IS_SEPARATOR_MENU_ITEM(c->data)) continue;
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
            if (platform::WithoutMnemonics(label ? label : "") == part) found = GTK_WIDGET(c->data);
        }
        g_list_free(children);
        if (!found || !gtk_widget_get_sensitive(found)) return false;
        if (slash == std::string::npos) {
            GtkWidget* item = found;
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu_));
            // Cleared here as well, so that the flag does not depend on the menu sending its
            // signal.
            menuOpen_ = false;
            gtk_menu_item_activate(GTK_MENU_ITEM(item));
            return true;
        }
        GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
        if (!sub) return false;
        shell = GTK_MENU_SHELL(sub);
        rest = rest.substr(slash + 1);
    }
}

void CMainFrame::OnCommand(unsigned command) {
    if (command == kShowCommand) {
        if (IsShown()) HideProgram();
        else ShowProgram();
    } else if (command == kMuteAllCommand) {
        ToggleMuteAll();
    } else if (command == kTipCommand) {
        if (CExSetupView* view = app_.View()) view->ShowTipOfTheDay();
    } else if (command == kExitMenuCommand) {
        app_.Exit();
        // Leaves without the refresh below, since the program may be ending.
        return;
    } else if (command == kStartAtLoginCommand) {
        ToggleStartAtLogin();
    } else if (command == kExportDataCommand) {
        ExportData();
    } else {
        for (size_t k = 0; k < kUserCommands.size(); ++k)
            if (command == kUserCommands[k]) ToggleUser(static_cast<int>(k));
    }
    // GTK flips a check entry by itself when it is activated. The refresh sets it back to the real
    // state, for example when Start at Login could not be changed.
    RefreshTrayMenu();
}

void CMainFrame::ToggleStartAtLogin() {
    std::string error;
    if (!platform::SetStartAtLogin(!platform::StartsAtLogin(), error))
        platform::MessageBox("Start at Login could not be changed.\n\n" + error,
                             platform::MB_OK | platform::MB_ICONERROR);
}

void CMainFrame::ExportData() {
    platform::FileDialogRequest request;
    request.title = "Export Data to a Folder";
    const auto folder = platform::ChooseFolder(request);
    if (!folder) return;
    reports::CsvExportResult result;
    {
        // The inner block ends the wait cursor and closes the session before the message box waits
        // for an answer.
        platform::BusyCursor busy;
        // The data the pages show: in backup mode, the archive being viewed.
        DbSession db;
        if (db.IsConnected()) result = reports::ExportCsv(db, *folder, std::nullopt);
        else result.error = "the database cannot be opened";
    }
    platform::MessageBox(reports::DescribeExport(result, *folder),
                         platform::MB_OK | (result.ok ? platform::MB_ICONINFORMATION : platform::MB_ICONERROR));
}

// Takes a slot in the users list, not a user id; the caller must keep it within the list. An empty
// slot is ignored.
void CMainFrame::ToggleUser(int k) {
    if (!userIds_[k]) return;
    if (muteAll_) {
        // Checking a user ends mute all: that user sounds, the others get
        // back the choice they had before.
        userSound_[k] = true;
        // With choices on, off, on under mute all, choosing the second user gives on, on, on, and
        // all three are sent to the alarms again.
        muteAll_ = false;
        if (alarms_) {
            alarms_->SetMuteAll(false);
            for (size_t i = 0; i < userIds_.size(); ++i)
                if (userIds_[i]) alarms_->SetUserSound(userIds_[i], userSound_[i]);
        }
        return;
    }
    userSound_[k] = !userSound_[k];
    if (alarms_) alarms_->SetUserSound(userIds_[k], userSound_[k]);
}

// The users' own choices are left untouched, so ending mute all brings them back.
void CMainFrame::ToggleMuteAll() {
    muteAll_ = !muteAll_;
    if (alarms_) alarms_->SetMuteAll(muteAll_);
}

void CMainFrame::OnTimeChange() {
    const TimeOfDay now = ProgramClock::Now().time;
    if (now.hour == 0 && now.minute == 0) {
        trayBlocked_ = true;
        // The block lasts for the rest of the minute: at 00:00:20 the timer is set to 40 seconds,
        // 40000 ms, and the menu is free again at 00:01.
        platform::Timers::Set(this, kTrayBlockTimer, std::chrono::milliseconds((60 - now.second) * 1000), [this] {
            platform::Timers::Kill(this, kTrayBlockTimer);
            trayBlocked_ = false;
            RefreshTrayMenu();
        });
        RefreshTrayMenu();
    }
    // The alarms hear of each time change, not only midnight, and at midnight only after the menu
    // has been blocked.
    if (alarms_) alarms_->OnSystemTimeChange();
}

}  // namespace vexlo::shell
