/*
 * Shows a borderless start-up window and runs a main loop of its own until a timer has filled the
 * progress bar. The call blocks for that time, about 550 ms, and the window is gone when it
 * returns.
 */
#include "Splash.h"

#include <gtk/gtk.h>

#include "DrawnPicture.h"

namespace vexlo::shell {

namespace {
constexpr int kTickMs = 50;

// Shared between ShowSplash and its timer callback, which reaches it through the data pointer.
struct SplashState {
    GtkProgressBar* bar = nullptr;
    int counter = 1;
    GMainLoop* loop = nullptr;
};

GtkWidget* Picture() {
    const int w = 336, h = 170;
    return DrawnPicture(w, h, [&](cairo_t* cr) {
        cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(fill, 0, 0.10, 0.42, 0.22);
        cairo_pattern_add_color_stop_rgb(fill, 1, 0.42, 0.72, 0.30);
        cairo_set_source(cr, fill);
        cairo_paint(cr);
        cairo_pattern_destroy(fill);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 44);
        cairo_move_to(cr, 24, 96);
        cairo_show_text(cr, "Vexlo");
        cairo_set_font_size(cr, 14);
        // Changing the face keeps the font size, so the 14 set just before still holds for the
        // second line of text.
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_move_to(cr, 26, 124);
        cairo_show_text(cr, "Twelve weeks of training, aerobics and meals");
    });
}
}  // namespace

void ShowSplash() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_box_pack_start(GTK_BOX(box), Picture(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Please wait Vexlo starting......."), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Version:  6.4c"), FALSE, FALSE, 0);
    GtkWidget* bar = gtk_progress_bar_new();
    gtk_widget_set_margin_start(bar, 8);
    gtk_widget_set_margin_end(bar, 8);
    gtk_widget_set_margin_bottom(bar, 8);
    gtk_box_pack_end(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(window);

    // Eleven ticks: the bar fills by tens, then the splash closes. The ticks
    // follow real time: the splash only shows that the program is coming up.
    SplashState state{GTK_PROGRESS_BAR(bar), 1, g_main_loop_new(nullptr, FALSE)};
    // The lambda captures nothing, so the plus sign can turn it into the plain function pointer
    // that GLib takes.
    g_timeout_add(kTickMs, +[](gpointer data) -> gboolean {
        auto* s = static_cast<SplashState*>(data);
        // Ticks 1 to 10 set the bar from 0.1 to 1.0, and the eleventh ends the loop, so the full
        // bar stays visible for one tick. Removing the source here matters: the state is on the
        // stack of ShowSplash and must not be used after it returns.
        if (s->counter > 10) {
            g_main_loop_quit(s->loop);
            return G_SOURCE_REMOVE;
        }
        gtk_progress_bar_set_fraction(s->bar, s->counter * 10 / 100.0);
        ++s->counter;
        return G_SOURCE_CONTINUE;
    }, &state);
    // Runs on the default context, so the window is drawn here and other pending events of the
    // program are handled too.
    g_main_loop_run(state.loop);
    g_main_loop_unref(state.loop);
    gtk_widget_destroy(window);
}

}  // namespace vexlo::shell
