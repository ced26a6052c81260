// The floor of a window's start: a bare GTK program that maps one empty
// window of the main window's size and prints when it is mapped, on standard
// error, as the program does when VEXLO_STARTUP_TIMES is 1.
#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 575);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         std::fprintf(stderr, "vexlo-startup: window-mapped %lld\n",
                                      static_cast<long long>(g_get_monotonic_time()));
                         std::fflush(stderr);
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
