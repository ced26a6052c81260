#pragma once
// The pictures of the program's own windows (splash, tip, alarm) are drawn
// rather than shipped as files.
#include <gtk/gtk.h>

#include <functional>

namespace vexlo::shell {

// An image widget of width x height pixels painted by `draw`.
GtkWidget* DrawnPicture(int width, int height, const std::function<void(cairo_t*)>& draw);
// The same in two halves: the pixels (cairo only, so any thread may draw them), then the
// image widget of them (GTK's thread), which takes the surface.
cairo_surface_t* DrawnSurface(int width, int height, const std::function<void(cairo_t*)>& draw);
GtkWidget* PictureOf(cairo_surface_t* surface);

}  // namespace vexlo::shell
