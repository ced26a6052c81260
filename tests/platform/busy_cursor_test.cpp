#include "platform/BusyCursor.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "platform/MainWindow.h"

namespace vexlo::platform {
namespace {

// The main window and a window inside it with a cursor of its own (as the
// page has): both show the wait cursor while busy, nested busy periods end
// with the outermost, and each gets its own cursor back.
TEST(BusyCursor, TheWindowShowsTheWaitCursorWhileBusyAndItsOwnCursorAfter) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    {
        BusyCursor noWindow;  // no main window yet: nothing to change
        EXPECT_TRUE(BusyCursor::Active());
    }
    EXPECT_FALSE(BusyCursor::Active());

    GtkWidget* main = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(main);
    GdkWindow* top = gtk_widget_get_window(main);
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.width = 10;
    attributes.height = 10;
    GdkWindow* page = gdk_window_new(top, &attributes, 0);
    GdkCursor* hand = gdk_cursor_new_from_name(gdk_window_get_display(top), "pointer");
    ASSERT_NE(hand, nullptr);
    gdk_window_set_cursor(page, hand);
    SetMainWindow(GTK_WINDOW(main));

    {
        BusyCursor outer;
        GdkCursor* wait = gdk_window_get_cursor(top);
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(gdk_window_get_cursor(page), wait);
        {
            BusyCursor inner;
            EXPECT_EQ(gdk_window_get_cursor(top), wait);
        }
        EXPECT_EQ(gdk_window_get_cursor(top), wait) << "the outer busy period goes on";
        EXPECT_EQ(gdk_window_get_cursor(page), wait);
    }
    EXPECT_EQ(gdk_window_get_cursor(top), nullptr);
    EXPECT_EQ(gdk_window_get_cursor(page), hand);

    SetMainWindow(nullptr);
    gdk_window_destroy(page);
    g_object_unref(hand);
    gtk_widget_destroy(main);
}

}  // namespace
}  // namespace vexlo::platform
