#pragma once
// The program's desktop identity on screen: its program name and class (so
// that docks group its windows under the launcher entry) and its icon on
// every window and dialog.
#include <filesystem>

typedef struct _GdkPixbuf GdkPixbuf;

namespace vexlo::platform {

// Names the program by its application id. Before GTK starts: GTK takes the
// name for the Wayland app id and the X11 WM_CLASS of every window.
void SetProgramName();

// After GTK started: the program class, and the icon named by the
// application id as the default of every window and dialog. `iconFolder` is
// the icon theme folder delivered beside the program's files
// (<prefix>/share/icons, or the build's); looked up after the usual theme
// folders. When no theme has the icon, the drawn one stands in.
void UseProgramIcon(const std::filesystem::path& iconFolder);

// The program's icon from the icon theme at this size (a new reference), or
// null when no theme folder holds it.
GdkPixbuf* ThemedProgramIcon(int size);

}  // namespace vexlo::platform
