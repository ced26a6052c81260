// The tray icon on a desktop with a StatusNotifier host: the indicator library is loaded only
// then (the program does not link it), and the indicator item registers with the host. The
// host here is a stand-in watcher on the session bus of dbus-run-session, served by a thread
// of its own (the icon asks it synchronously from the main thread).
#include "platform/Tray.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vexlo::platform {
namespace {

// GDBus parses this at run time and lets through only calls that fit it: members not declared here
// don't reach the handlers in Serve(), and the single string argument is what lets one of them
// unpack (&s) directly.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

// Serve() runs the whole D-Bus side on thread_ while the test uses the object from the main
// thread. mutex_ guards ready_ and registered_, which both threads touch; owned_ is atomic because
// Owned() reads it without the lock.
class StandInWatcher {
public:
    // Returns only once Serve() has finished trying to take the bus name, so Owned() already has
    // its final answer when the constructor is done.
    StandInWatcher() : thread_([this] { Serve(); }) {
        std::unique_lock lock(mutex_);
        while (!ready_) changed_.wait(lock);
    }
    ~StandInWatcher() {
        g_main_loop_quit(loop_);
        thread_.join();
    }
    bool Owned() const { return owned_; }
    std::string Registered() {
        std::lock_guard lock(mutex_);
        return registered_;
    }

private:
    void Serve() {
        // GDBus calls an object's handlers in the context that is the thread default at
        // registration. With the main context instead, a synchronous call from the main thread
        // would block the very loop that should answer it.
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        // A connection of its own rather than the one shared through g_bus_get_sync(), so the
        // watcher is a separate peer on the bus although it lives in the same process.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(
                                             address,
                                             static_cast<GDBusConnectionFlags>(
                                                 G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, nullptr)
                                       : nullptr;
        g_free(address);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        if (bus && info) {
            static const GDBusInterfaceVTable vtable{
                +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
                        const gchar* item = nullptr;
                        g_variant_get(parameters, "(&s)", &item);
                        auto* watcher = static_cast<StandInWatcher*>(self);
                        std::lock_guard lock(watcher->mutex_);
                        watcher->registered_ = item ? item : "";
                    }
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                },
                +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                    gpointer) -> GVariant* {
                    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
                    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
                    return g_variant_new_strv(nullptr, 0);
                },
                nullptr,
                {}};
            // The object is registered before the name is requested, so a client that sees the
            // name appear finds the object already there.
            g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", info->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                // With queueing off, a name held by someone else gives 3 instead of 1; owned_ then
                // stays false and the test stops.
                owned_ = result == 1;  // the primary owner
                g_variant_unref(reply);
            }
        }
        {
            // Set even if the bus or the name could not be had; otherwise the constructor would
            // wait forever. Changing it under the lock keeps the wake-up from slipping in between
            // the check and the wait.
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        changed_.notify_all();
        g_main_loop_run(loop_);
        if (info) g_dbus_node_info_unref(info);
        if (bus) g_object_unref(bus);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    std::atomic<bool> owned_{false};
    std::string registered_;
    // Declared last so that it starts after the members Serve() uses are initialised.
    std::thread thread_;
};

// dlopen() with RTLD_NOLOAD only reports whether the library is already in the process; it loads
// nothing. The part without a host therefore comes first, before an indicator has brought the
// library in.
TEST(TrayIndicator, OnAHostTheIndicatorLibraryIsLoadedAndItsItemRegistersWithTheHost) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "runs in dbus-run-session";
    unsetenv("VEXLO_TRAY_KIND");
    EXPECT_EQ(dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr) << "linked, not loaded";
    EXPECT_FALSE(HasStatusNotifierHost());
    {
        const TrayIcon noHost("Vexlo", {}, {});
        EXPECT_EQ(noHost.GetKind(), TrayIcon::Kind::StatusIcon);
        EXPECT_EQ(dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
    }

    StandInWatcher watcher;
    ASSERT_TRUE(watcher.Owned());
    ASSERT_TRUE(HasStatusNotifierHost());
    TrayIcon tray("Vexlo", {}, {});
    EXPECT_EQ(tray.GetKind(), TrayIcon::Kind::Indicator);
    EXPECT_NE(dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Show"));
    tray.SetMenu(GTK_MENU(menu));
    // Registration needs the main context to run, so it is driven here for up to five seconds. The
    // iteration doesn't block, which lets the loop notice both the deadline and the item recorded
    // by the other thread.
    const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (watcher.Registered().empty() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(watcher.Registered().empty()) << "the indicator item did not register with the host";
}

}  // namespace
}  // namespace vexlo::platform
