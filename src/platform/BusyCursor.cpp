#include "BusyCursor.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "MainWindow.h"

namespace vexlo::platform {

namespace {

int g_depth = 0;
// The windows given the wait cursor, each with the cursor it had.
std::vector<std::pair<GdkWindow*, GdkCursor*>> g_changed;

void SetWait(GdkWindow* window, GdkCursor* wait) {
    GdkCursor* before = gdk_window_get_cursor(window);
    if (before) g_object_ref(before);
    g_object_ref(window);
    g_changed.emplace_back(window, before);
    gdk_window_set_cursor(window, wait);
    // The page has windows of its own, with cursors of their own.
    GList* children = gdk_window_get_children(window);
    for (GList* c = children; c; c = c->next) SetWait(GDK_WINDOW(c->data), wait);
    g_list_free(children);
}

}  // namespace

BusyCursor::BusyCursor() {
    if (g_depth++ > 0) return;
    GtkWindow* main = MainWindow();
    GdkWindow* window = main ? gtk_widget_get_window(GTK_WIDGET(main)) : nullptr;
    if (!window) return;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkCursor* wait = gdk_cursor_new_from_name(display, "wait");
    if (!wait) wait = gdk_cursor_new_for_display(display, GDK_WATCH);
    SetWait(window, wait);
    g_object_unref(wait);
    // Shown now: the work that follows keeps the main loop from running.
    gdk_display_flush(display);
}

BusyCursor::~BusyCursor() {
    if (--g_depth > 0) return;
    GdkDisplay* display = nullptr;
    for (auto& [window, before] : g_changed) {
        if (!gdk_window_is_destroyed(window)) {
            gdk_window_set_cursor(window, before);
            display = gdk_window_get_display(window);
        }
        if (before) g_object_unref(before);
        g_object_unref(window);
    }
    g_changed.clear();
    if (display) gdk_display_flush(display);
}

bool BusyCursor::Active() { return g_depth > 0; }

}  // namespace vexlo::platform
