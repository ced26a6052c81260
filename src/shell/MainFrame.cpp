/*
 * Keeps the main window's visibility, the tray menu and the sound choice of each user in step with
 * the meal alarms. Tray clicks and menu items end in ShowProgram or OnCommand, and changed sound
 * choices are passed on to the alarms object. The menu is rebuilt from the current state rather
 * than edited: on a menu click for a plain tray icon, after state changes for an indicator. The
 * five user entries share one index across userIds_, userNames_, userSound_ and kUserCommands.
 * SetAlarms has to come before these entries can fill, since RefreshUsersList does nothing without
 * alarms.
 */
#include "MainFrame.h"

#include <gtk/gtk.h>

#include <chrono>

#include "ExSetupApp.h"
#include "MealAlarms.h"
#include "pagehost/ExSetupView.h"
#include "platform/Dialogs.h"
#include "platform/ProgramClock.h"
#include "platform/Text.h"
#include "platform/Timers.h"

namespace vexlo::shell {

namespace {
constexpr std::size_t kNameChars = 20;

// Turns the '&' mnemonics of the menu texts into GTK's '_' and doubles a literal underscore so
// that it shows as one: "Mute &All" gives "Mute _All", "a_b" gives "a__b".
std::string GtkLabel(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '_') out += "__";
        else if (c == '&') out += '_';
        else out += c;
    }
    return out;
}

// Each menu item with a command owns one, freed with its signal closure; the idle call works on a
// copy of its own.
struct ItemData {
    CMainFrame* frame;
    unsigned command;
};
}  // namespace

CMainFrame::CMainFrame(CExSetupApp& app, GtkWindow* window) : app_(app), window_(window) {
    tray_ = std::make_unique<platform::TrayIcon>("Vexlo", [this](platform::TrayButton b) { OnTrayButton(b); });
    platform::WatchSystemClock([this] { OnTimeChange(); });
}

CMainFrame::~CMainFrame() {
    // The clock watch and the timers hold callbacks on this object, so they are ended before the
    // members they use go away.
    platform::WatchSystemClock({});
    platform::Timers::KillAll(this);
    tray_.reset();
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_));
}

void CMainFrame::SetAlarms(CMealAlarms* alarms) {
    alarms_ = alarms;
    // An indicator needs its menu in place beforehand; a plain tray icon gets one in OnTrayButton
    // when clicked.
    if (tray_->IsIndicator()) {
        RefreshUsersList();
        UpdateIndicatorMenu();
    }
}

bool CMainFrame::IsShown() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

void CMainFrame::HideProgram() {
    // Every window of the program with a title goes: the main window and its dialogs.
    hiddenWindows_.clear();
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* window = GTK_WINDOW(w->data);
        const char* title = gtk_window_get_title(window);
        if (window == window_ || !title || !*title || !gtk_widget_get_visible(GTK_WIDGET(window))) continue;
        if (gtk_window_get_transient_for(window) != window_) continue;
        gtk_widget_hide(GTK_WIDGET(window));
        hiddenWindows_.push_back(window);
    }
    g_list_free(windows);
    gtk_widget_hide(GTK_WIDGET(window_));
    UpdateIndicatorMenu();
}

void CMainFrame::ShowProgram() {
    gtk_window_maximize(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    // A dialog may have been destroyed while hidden. Only pointers still among the live toplevels
    // are touched, and presenting one also makes it visible again.
    GList* windows = gtk_window_list_toplevels();
    for (GtkWindow* hidden : hiddenWindows_)
        if (g_list_find(windows, hidden)) gtk_window_present(hidden);
    g_list_free(windows);
    hiddenWindows_.clear();
    UpdateIndicatorMenu();
}

void CMainFrame::OnClose() {
    if (IsShown()) HideProgram();
    else ShowProgram();
}

void CMainFrame::OnTrayButton(platform::TrayButton button) {
    if (button == platform::TrayButton::Left) {
        ShowProgram();
        return;
    }
    // No menu opens while the midnight block timer runs, nor while the alarms are in their
    // rollover.
    if (trayBlocked_ || (alarms_ && alarms_->InRollover())) return;
    RefreshUsersList();
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_));
    menu_ = BuildMenu();
    menuOpen_ = true;
    g_signal_connect(menu_, "deactivate", G_CALLBACK(+[](GtkMenuShell*, gpointer self) {
                         static_cast<CMainFrame*>(self)->menuOpen_ = false;
                     }),
                     this);
    tray_->ShowMenu(menu_);
}

void CMainFrame::RefreshUsersList() {
    if (!alarms_) return;
    alarms_->RefreshUserTable();
    const auto& users = alarms_->Users();
    // The loop overwrites userIds_, so the earlier ids are copied first. On a later fill with {3,
    // 7, 0, 0, 0} before and users 3, 7 and 9 now, only 9 is unknown: its entry starts with sound
    // on, and only it is reported to the alarms.
    const std::array<int, 5> before = userIds_;
    for (size_t k = 0; k < userIds_.size(); ++k) {
        // Users beyond the fifth get no entry; a missing one leaves id 0, which disables the menu
        // item.
        const int id = k < users.size() ? users[k].id : 0;
        const bool changed = id != userIds_[k];
        if (id) {
            bool known = false;
            for (const int b : before) known = known || (b == id);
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
    // Entries without a user stay in the submenu, disabled. Under mute all no user is checked, yet
    // userSound_ keeps the choices for later.
    for (size_t k = 0; k < userIds_.size(); ++k)
        users.submenu.push_back(entry(userNames_[k], kUserCommands[k], userIds_[k] != 0, true,
                                      userIds_[k] != 0 && userSound_[k] && !muteAll_));
    menu.push_back(users);
    menu.push_back(entry("Mute &All", kMuteAllCommand, true, true, muteAll_));
    menu.push_back(entry("Ti&p of the Day...", kTipCommand));
    menu.push_back(entry("", 0));
    menu.push_back(entry("E&xit", kExitMenuCommand));
    return menu;
}

GtkMenu* CMainFrame::BuildMenu() {
    // The lambda gets itself as a parameter because it cannot name itself while its type is being
    // deduced; the call for a submenu needs it.
    const auto build = [this](const std::vector<TrayMenuItem>& items, auto& self) -> GtkWidget* {
        GtkWidget* menu = gtk_menu_new();
        for (const TrayMenuItem& item : items) {
            GtkWidget* widget;
            if (item.command == 0 && item.submenu.empty()) {
                widget = gtk_separator_menu_item_new();
            } else if (item.checkable) {
                widget = gtk_check_menu_item_new_with_mnemonic(GtkLabel(item.text).c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
            } else {
                widget = gtk_menu_item_new_with_mnemonic(GtkLabel(item.text).c_str());
            }
            gtk_widget_set_sensitive(widget, item.enabled);
            if (!item.submenu.empty()) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), self(item.submenu, self));
            if (item.command) {
                // Connected after the check state is set: setting it activates the item.
                g_signal_connect_data(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                          // The idle call gets a copy because the menu may be
                                          // rebuilt in the meantime, which destroys the items and
                                          // the data they own.
                                          auto* d = static_cast<ItemData*>(data);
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
    g_object_ref_sink(menu);
    return GTK_MENU(menu);
}

void CMainFrame::UpdateIndicatorMenu() {
    if (!tray_ || !tray_->IsIndicator()) return;
    if (menu_) gtk_widget_destroy(GTK_WIDGET(menu_));
    menu_ = BuildMenu();
    tray_->ShowMenu(menu_);
}

// Activates an item by its path of labels, such as "Users List/NAME", one submenu level per slash,
// in the menu last built. True means only that the item was activated: its command runs later from
// the idle queue.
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
        // A disabled item fails the whole path, even where it is only a step to a submenu.
        if (!found || !gtk_widget_is_sensitive(found)) return false;
        if (slash == std::string::npos) {
            GtkWidget* item = found;
            gtk_menu_shell_deactivate(GTK_MENU_SHELL(menu_));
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
    } else {
        for (size_t k = 0; k < kUserCommands.size(); ++k)
            if (command == kUserCommands[k]) ToggleUser(static_cast<int>(k));
    }
    // The toggles above change only state, so an indicator's check marks are brought up to date
    // here.
    UpdateIndicatorMenu();
}

void CMainFrame::ToggleUser(int k) {
    if (!userIds_[k]) return;
    if (muteAll_) {
        // Checking a user ends mute all: that user sounds, the others get
        // back the choice they had before.
        userSound_[k] = true;
        // With the first user on and the second off under mute all, choosing the second leaves
        // both on; choosing the first leaves the second off.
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

void CMainFrame::ToggleMuteAll() {
    // userSound_ is left alone, so lifting mute all brings the earlier check marks back.
    muteAll_ = !muteAll_;
    if (alarms_) alarms_->SetMuteAll(muteAll_);
}

void CMainFrame::OnTimeChange() {
    const TimeOfDay now = ProgramClock::Now().time;
    // A clock change that lands in 00:00 blocks the tray menu until that minute is over: at
    // 00:00:20 the delay is (60 - 20) * 1000 = 40000 ms.
    if (now.hour == 0 && now.minute == 0) {
        trayBlocked_ = true;
        platform::Timers::Set(this, kTrayBlockTimer, std::chrono::milliseconds((60 - now.second) * 1000), [this] {
            platform::Timers::Kill(this, kTrayBlockTimer);
            trayBlocked_ = false;
        });
    }
    if (alarms_) alarms_->OnSystemTimeChange();
}

}  // namespace vexlo::shell
