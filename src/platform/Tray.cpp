/*
 * Shows the program's icon in the notification area and carries presses and menu openings back to
 * its owner. The constructor settles the kind once, from the environment or by asking the session
 * bus for a StatusNotifier host, and the later methods branch on that kind or on which handle is
 * set. For an indicator, SetMenu exports the menu and hooks its root item; for a status icon, the
 * owner reacts to a press and calls PopUpMenu. Both callbacks reach the object through a raw
 * pointer, so the destructor unhooks the menu root before releasing it. Notifications share the
 * bus lookup with the host check, while the clock watch stands apart from the icon.
 */
#include "Tray.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "AppIcon.h"
#include "AppId.h"
#include "LoadedLibrary.h"
#include "RuntimeFolder.h"
#include "Text.h"

namespace vexlo::platform {

namespace {
// The icon: the program's own from the icon theme; without it a green disc
// with a white "V", drawn here.
GdkPixbuf* DrawIcon(int size) {
    if (GdkPixbuf* themed = ThemedProgramIcon(size)) return themed;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // One pixel less than half the size keeps the smoothed edge inside the picture: at 64 the
    // centre is 32 and the radius 31.
    cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0 - 1, 0, 2 * G_PI);
    cairo_set_source_rgb(cr, 0.13, 0.55, 0.27);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Stroke and corners are fractions of the size, so the letter keeps its shape: at 64 the line
    // is about 7 pixels wide and runs from (18, 18) down to (32, 47) and up to (46, 18).
    cairo_set_line_width(cr, size / 9.0);
    cairo_move_to(cr, size * 0.28, size * 0.28);
    cairo_line_to(cr, size * 0.5, size * 0.74);
    cairo_line_to(cr, size * 0.72, size * 0.28);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // The pixbuf gets its own copy of the pixels, so the surface can go right after.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
    cairo_surface_destroy(surface);
    return pixbuf;
}

// The indicator's icon: the installed theme icon when there is one, else the
// drawn icon saved in the program's private run-time folder (never a folder
// of its own making: that one is created owner-only, in one place).
std::string IndicatorIcon() {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kAppId)) return kAppId;
    const RuntimeFolder folder = PrivateRuntimeFolder();
    // Without a private folder the theme name is still handed out; the same answer serves when
    // drawing, saving or renaming fails.
    if (folder.path.empty()) return kAppId;
    const auto file = std::filesystem::path(folder.path) / "vexlo-tray.png";
    // Written under a second name and then renamed in the same folder, so a host reading the icon
    // never meets a half-written PNG.
    const auto temporary = std::filesystem::path(folder.path) / "vexlo-tray.png.new";
    bool saved = false;
    if (GdkPixbuf* icon = DrawIcon(64)) {
        saved = gdk_pixbuf_save(icon, temporary.c_str(), "png", nullptr, nullptr) &&
                std::rename(temporary.c_str(), file.c_str()) == 0;
        g_object_unref(icon);
    }
    if (!saved) std::remove(temporary.c_str());
    return saved ? file.string() : std::string(kAppId);
}

// The indicator library, loaded when the first indicator is made: only on a desktop with a
// StatusNotifier host, and after the start page was requested. It brings five libraries
// (dbusmenu, the indicator and its widgets) the start would otherwise load. Null when it is
// not there (the icon is then a status icon).
struct Indicators {
    decltype(&app_indicator_new) make;
    decltype(&app_indicator_set_title) setTitle;
    decltype(&app_indicator_set_status) setStatus;
    decltype(&app_indicator_set_menu) setMenu;
};

// The static is filled on the first call and keeps a failure as well, so a missing library is not
// looked for again. The pointer returned stays valid because it points into that static.
const Indicators* IndicatorLibrary() {
    static const std::optional<Indicators> indicators = []() -> std::optional<Indicators> {
        // Static too, because the function pointers lead into the library and must not outlive it.
        static const LoadedLibrary library("libayatana-appindicator3.so.1");
        const Indicators functions{VEXLO_LOADED_FUNCTION(library, app_indicator_new),
                                   VEXLO_LOADED_FUNCTION(library, app_indicator_set_title),
                                   VEXLO_LOADED_FUNCTION(library, app_indicator_set_status),
                                   VEXLO_LOADED_FUNCTION(library, app_indicator_set_menu)};
        // All four or none: callers use the pointers without testing them one by one.
        if (!functions.make || !functions.setTitle || !functions.setStatus || !functions.setMenu) return std::nullopt;
        return functions;
    }();
    return indicators ? &*indicators : nullptr;
}

// A forced kind wins over the desktop; another value of the variable is ignored and the bus
// decides.
TrayIcon::Kind ChosenKind() {
    if (const char* forced = std::getenv("VEXLO_TRAY_KIND")) {
        if (std::strcmp(forced, "indicator") == 0) return TrayIcon::Kind::Indicator;
        if (std::strcmp(forced, "status-icon") == 0) return TrayIcon::Kind::StatusIcon;
    }
    return HasStatusNotifierHost() ? TrayIcon::Kind::Indicator : TrayIcon::Kind::StatusIcon;
}
}  // namespace

GdkPixbuf* ProgramIcon(int size) { return DrawIcon(size); }

namespace {
// The session bus, when there is one; never starts a bus of its own.
GDBusConnection* SessionBus() {
    // Asking GLib for the session bus with no address set could launch one. So either the address
    // or the usual socket in the user's run-time folder must be there first.
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const auto socket = std::filesystem::path(g_get_user_runtime_dir()) / "bus";
        // With the error code the check does not throw; a folder that cannot be read counts as no
        // bus.
        std::error_code ec;
        if (!std::filesystem::exists(socket, ec)) return nullptr;
    }
    return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
}
}  // namespace

// Reads one property of the watcher. No bus, no watcher, an error or an answer of another type all
// give false.
bool HasStatusNotifierHost() {
    GDBusConnection* bus = SessionBus();
    if (!bus) return false;
    // The call blocks its caller, for at most 500 ms, and does not start a watcher that is not
    // running.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    bool registered = false;
    if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The reply wraps a variant that could hold any type, so the type is checked before the
        // boolean is read.
        registered = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        if (value) g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return registered;
}

TrayIcon::TrayIcon(const std::string& tooltip, std::function<void(TrayButton)> onPress,
                   std::function<void()> onMenuAboutToShow)
    : onPress_(std::move(onPress)), onMenuAboutToShow_(std::move(onMenuAboutToShow)) {
    // Converted first, then cut, so the limit counts whole characters: a tooltip of 70 keeps its
    // first 63.
    const std::string tip = CutCharacters(ValidUtf8(tooltip), 63);
    kind_ = ChosenKind();
    const Indicators* indicators = kind_ == Kind::Indicator ? IndicatorLibrary() : nullptr;
    if (kind_ == Kind::Indicator && !indicators) kind_ = Kind::StatusIcon;
    if (kind_ == Kind::Indicator) {
        // Leaves indicator_ null while kind_ stays Indicator. SetMenu then only keeps the menu,
        // and HostOpensMenu still works because it asks for the kind, not the handle.
        if (!HasStatusNotifierHost()) return;  // chosen for a test: handled as the host would
        AppIndicator* indicator =
            indicators->make(kAppId, IndicatorIcon().c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        indicators->setTitle(indicator, tip.c_str());
        // A new indicator starts out passive, which hosts do not show.
        indicators->setStatus(indicator, APP_INDICATOR_STATUS_ACTIVE);
        indicator_ = indicator;
        return;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkPixbuf* pixbuf = DrawIcon(32);
    GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(pixbuf);
    // The status icon holds its own reference to the picture.
    g_object_unref(pixbuf);
    gtk_status_icon_set_tooltip_text(icon, tip.c_str());
    gtk_status_icon_set_title(icon, tip.c_str());
    g_signal_connect(icon, "button-press-event", G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* e, gpointer self) -> gboolean {
                         auto* tray = static_cast<TrayIcon*>(self);
                         // GTK reports a double click as two plain presses plus an extra
                         // double-press event. Letting only plain presses through gives the owner
                         // two calls, not three.
                         if (e->type != GDK_BUTTON_PRESS || !tray->onPress_) return FALSE;
                         if (e->button == 1) tray->onPress_(TrayButton::Left);
                         else if (e->button == 3) tray->onPress_(TrayButton::Right);
                         return TRUE;
                     }),
                     this);
    G_GNUC_END_IGNORE_DEPRECATIONS
    statusIcon_ = icon;
}

// The object handlers point to must outlive them, hence the disconnect before the root is
// released: the menu server may keep that item alive longer.
TrayIcon::~TrayIcon() {
    if (menuRoot_) {
        if (aboutToShowHandler_) g_signal_handler_disconnect(menuRoot_, aboutToShowHandler_);
        g_object_unref(menuRoot_);
    }
    if (indicator_) {
        // The library cannot be null here, since indicator_ is set only through it. Going passive
        // first takes the icon off the host's panel.
        IndicatorLibrary()->setStatus(static_cast<AppIndicator*>(indicator_), APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator_);
    }
    if (statusIcon_) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_status_icon_set_visible(static_cast<GtkStatusIcon*>(statusIcon_), FALSE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(statusIcon_);
    }
    if (menu_) g_object_unref(menu_);
}

void TrayIcon::SetMenu(GtkMenu* menu) {
    if (menu_ == menu) return;
    if (menu_) g_object_unref(menu_);
    // Takes over the floating reference of a fresh menu, or adds one to a menu already owned; the
    // destructor gives it back.
    menu_ = GTK_MENU(g_object_ref_sink(menu));
    gtk_widget_show_all(GTK_WIDGET(menu_));
    if (!indicator_) return;
    auto* indicator = static_cast<AppIndicator*>(indicator_);
    IndicatorLibrary()->setMenu(indicator, menu_);
    // The host asks the exported menu's root whether it is about to be shown
    // each time it opens it: the owner brings the entries up to date then.
    DbusmenuServer* server = nullptr;
    // Reading an object property yields a new reference. The server's is dropped once the root is
    // known; the root's moves into menuRoot_.
    g_object_get(indicator, "dbus-menu-server", &server, nullptr);
    if (!server) return;
    DbusmenuMenuitem* root = nullptr;
    g_object_get(server, DBUSMENU_SERVER_PROP_ROOT_NODE, &root, nullptr);
    g_object_unref(server);
    if (!root) return;
    // A replaced menu may export another root, so the old hook goes first; otherwise its handler
    // would be left with no way to disconnect it.
    if (menuRoot_) {
        if (aboutToShowHandler_) g_signal_handler_disconnect(menuRoot_, aboutToShowHandler_);
        g_object_unref(menuRoot_);
    }
    menuRoot_ = root;
    aboutToShowHandler_ = g_signal_connect(root, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
                                           G_CALLBACK(+[](DbusmenuMenuitem*, gpointer self) -> gboolean {
                                               auto* tray = static_cast<TrayIcon*>(self);
                                               if (tray->onMenuAboutToShow_) tray->onMenuAboutToShow_();
                                               return FALSE;
                                           }),
                                           this);
}

// Runs the same callback as the about-to-show signal, without opening anything itself.
void TrayIcon::HostOpensMenu() {
    if (kind_ != Kind::Indicator) return;
    if (onMenuAboutToShow_) onMenuAboutToShow_();
}

void TrayIcon::PopUpMenu() {
    if (!menu_ || kind_ != Kind::StatusIcon) return;
    // At the pointer, for the press that asked for it (or, without one, where
    // the pointer is now).
    if (GdkEvent* event = gtk_get_current_event()) {
        // The event is a copy owned by this call, hence the free after the menu has taken its
        // position from it.
        gtk_menu_popup_at_pointer(menu_, event);
        gdk_event_free(event);
    } else {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_menu_popup(menu_, nullptr, nullptr, nullptr, nullptr, 0, gtk_get_current_event_time());
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

// Sent without waiting and without a reply handler, so a missing service or an error passes
// unnoticed. Both texts are made valid UTF-8 first, because D-Bus strings must be.
void ShowDesktopNotification(const std::string& summary, const std::string& body) {
    GDBusConnection* bus = SessionBus();
    if (!bus) return;
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::string s = ValidUtf8(summary), b = ValidUtf8(body);
    // Zero means that no earlier notification is replaced, and -1 leaves the display time to the
    // service. The empty action and hint lists are part of the required signature; building the
    // message uses up both builders.
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", "Vexlo", 0u, "appointment-soon", s.c_str(), b.c_str(),
                                         &actions, &hints, -1),
                           nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr, nullptr);
    g_object_unref(bus);
}

namespace {
// Made once and not freed, because the main loop source keeps a pointer to it.
struct ClockWatch {
    int fd = -1;
    std::function<void()> changed;
};

// The expiry lies 2^40 seconds after 1970, some 34,800 years, so it is not expected to arrive. The
// timer is armed only so that the kernel can cancel it when the clock is set, which requires an
// absolute time on the real-time clock.
void Arm(int fd) {
    itimerspec spec{};
    spec.it_value.tv_sec = (time_t{1} << 40);
    timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}
}  // namespace

// A further call only swaps the callback; there is one descriptor and one source for the process.
// If the timer cannot be created nothing is kept, and a later call tries again.
void WatchSystemClock(std::function<void()> changed) {
    static ClockWatch* watch = nullptr;
    if (watch) {
        watch->changed = std::move(changed);
        return;
    }
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return;
    watch = new ClockWatch{fd, std::move(changed)};
    Arm(fd);
    g_unix_fd_add(fd, G_IO_IN, +[](gint ready, GIOCondition, gpointer data) -> gboolean {
        std::uint64_t expirations = 0;
        const ssize_t n = read(ready, &expirations, sizeof expirations);
        // A clock change shows up as a failed read with ECANCELED, not as an expiry. The timer is
        // armed again before the callback, so the watch is in place while it runs.
        if (n < 0 && errno == ECANCELED) {
            Arm(ready);
            auto* w = static_cast<ClockWatch*>(data);
            if (w->changed) w->changed();
        }
        return G_SOURCE_CONTINUE;
    }, watch);
}

}  // namespace vexlo::platform
