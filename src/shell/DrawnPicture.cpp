/*
 * Paints a picture through a callback into memory and wraps it in a GTK image, in one call or in
 * two steps.
 */
#include "DrawnPicture.h"

namespace vexlo::shell {

cairo_surface_t* DrawnSurface(int width, int height, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

GtkWidget* PictureOf(cairo_surface_t* surface) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                    cairo_image_surface_get_height(surface));
    // The pixbuf has its own copy of the pixels, so the surface can go; the caller must not use it
    // afterwards.
    cairo_surface_destroy(surface);
    GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    return image;
}

GtkWidget* DrawnPicture(int width, int height, const std::function<void(cairo_t*)>& draw) {
    return PictureOf(DrawnSurface(width, height, draw));
}

}  // namespace vexlo::shell
