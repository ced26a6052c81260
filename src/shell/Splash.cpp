/*
 * Shows a small start window with a picture and a progress bar while the program comes up.
 * DrawPictureAhead may be called earlier to draw the picture on another thread; the constructor
 * collects that result or draws the picture itself. It then runs the main loop until the window
 * has been drawn or a second has passed, and leaves a timer that fills the bar and closes the
 * window.
 */
#include "Splash.h"

#include <gtk/gtk.h>

#include <future>

#include "DrawnPicture.h"

namespace vexlo::shell {

namespace {
constexpr int kTickMs = 50;

// May run on a worker thread, so GTK calls do not belong here.
cairo_surface_t* Picture() {
    const int w = 336, h = 170;
    return DrawnSurface(w, h, [&](cairo_t* cr) {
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
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_move_to(cr, 26, 124);
        cairo_show_text(cr, "Twelve weeks of training, aerobics and meals");
    });
}

// The picture drawn ahead, when DrawPictureAhead was called.
std::future<cairo_surface_t*>& PictureAhead() {
    // Created at first use. The future is valid only between the start of the drawing and the
    // constructor's get(), which waits for an unfinished picture and empties it; a later Splash
    // then draws its own.
    static std::future<cairo_surface_t*> ahead;
    return ahead;
}
}  // namespace

void Splash::DrawPictureAhead() {
    // The async policy forces a thread of its own; a deferred call would draw only at get().
    // Nothing locks the future, so call this from the thread that constructs the Splash.
    if (!PictureAhead().valid()) PictureAhead() = std::async(std::launch::async, Picture);
}

Splash::Splash() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    window_ = window;
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_box_pack_start(GTK_BOX(box), PictureOf(PictureAhead().valid() ? PictureAhead().get() : Picture()), FALSE,
                       FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Please wait Vexlo starting......."), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Version:  6.4c"), FALSE, FALSE, 0);
    GtkWidget* bar = gtk_progress_bar_new();
    bar_ = GTK_PROGRESS_BAR(bar);
    gtk_widget_set_margin_start(bar, 8);
    gtk_widget_set_margin_end(bar, 8);
    gtk_widget_set_margin_bottom(bar, 8);
    gtk_box_pack_end(GTK_BOX(box), bar, FALSE, FALSE, 0);

    // Drawn before the start goes on: the work that follows keeps the main
    // loop from running, and a window mapped but not yet drawn would stay
    // blank meanwhile.
    struct Drawn {
        bool drawn = false;
        bool timedOut = false;
    } drawn;
    const auto onDraw = +[](GtkWidget*, cairo_t*, gpointer d) -> gboolean {
        // FALSE lets the drawing go on to other handlers.
        static_cast<Drawn*>(d)->drawn = true;
        return FALSE;
    };
    const gulong drawHandler = g_signal_connect_after(window, "draw", G_CALLBACK(onDraw), &drawn);
    const auto onTimeout = +[](gpointer d) -> gboolean {
        static_cast<Drawn*>(d)->timedOut = true;
        return G_SOURCE_REMOVE;
    };
    // The loop below blocks until an event comes, so this timeout ends the wait if the window is
    // never drawn.
    const guint guard = g_timeout_add(1000, onTimeout, &drawn);
    gtk_widget_show_all(window);
    while (!drawn.drawn && !drawn.timedOut) g_main_context_iteration(nullptr, TRUE);
    // A guard that has fired removed itself. The other one must go, as must the draw handler,
    // because both point to the local drawn.
    if (!drawn.timedOut) g_source_remove(guard);
    g_signal_handler_disconnect(window, drawHandler);
    gdk_display_flush(gtk_widget_get_display(window));

    // Eleven ticks: the bar fills by tens, then the splash closes. The ticks
    // follow real time: the splash only shows that the program is coming up.
    tickSource_ = g_timeout_add(kTickMs, +[](gpointer data) -> gboolean {
        auto* self = static_cast<Splash*>(data);
        if (self->counter_ > 10) {
            // Cleared before Close, which would otherwise remove the source from within its own
            // callback.
            self->tickSource_ = 0;  // removed by returning
            self->Close();
            return G_SOURCE_REMOVE;
        }
        // A counter of 3 gives 0.3 and 10 gives 1.0; at 11 the window closes, so the full bar
        // stays for one more tick.
        gtk_progress_bar_set_fraction(self->bar_, self->counter_ * 10 / 100.0);
        ++self->counter_;
        return G_SOURCE_CONTINUE;
    }, this);
}

Splash::~Splash() { Close(); }

// May run twice, from the last tick and from the destructor: cleared members make the second call
// do nothing. The timer stops before the window goes, since its callback uses bar_, which is
// destroyed with the window.
void Splash::Close() {
    if (tickSource_) g_source_remove(tickSource_);
    tickSource_ = 0;
    if (window_) gtk_widget_destroy(window_);
    window_ = nullptr;
    bar_ = nullptr;
}

}  // namespace vexlo::shell
