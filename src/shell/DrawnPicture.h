#pragma once
// The pictures of the program's own windows (splash, tip, alarm) are drawn
// rather than shipped as files.
#include <gtk/gtk.h>

#include <functional>

namespace vexlo::shell {

// An image widget of width x height pixels painted by `draw`.
GtkWidget* DrawnPicture(int width, int height, const std::function<void(cairo_t*)>& draw);

}  // namespace vexlo::shell
