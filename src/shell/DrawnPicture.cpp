/*
 * Paints through a callback on an off-screen cairo surface and turns the result into a GTK image.
 */
#include "DrawnPicture.h"

namespace vexlo::shell {

GtkWidget* DrawnPicture(int width, int height, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    cairo_surface_destroy(surface);
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    // The image holds its own reference, so this one is dropped.
    g_object_unref(pixbuf);
    return image;
}

}  // namespace vexlo::shell
