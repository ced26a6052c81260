#pragma once
// The program's one desktop identity: the name of its launcher entry
// (org.vexlo.Vexlo.desktop), its AppStream id, its icon name, its GTK program
// name and class (X11 WM_CLASS, Wayland app id) and its login autostart entry.
// Docks group the window under the launcher's icon by this name.

namespace vexlo::platform {

inline constexpr const char* kAppId = "org.vexlo.Vexlo";

}  // namespace vexlo::platform
