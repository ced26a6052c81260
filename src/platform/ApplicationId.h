#pragma once
// The program's one reverse-DNS application id: the name of its desktop
// entry (and of its autostart entry), its icon name and its window class.
namespace vexlo::platform {

inline constexpr const char* kApplicationId = "org.vexlo.Vexlo";

}  // namespace vexlo::platform
