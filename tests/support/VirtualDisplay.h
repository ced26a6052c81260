#pragma once
// The virtual display the test programs, the scenario runner and the
// benchmarks run on when there is no display: scripts/virtual-display.sh
// with the project's server arguments, among them -noreset, so that the
// server never resets (and refuses the next program for a moment) when its
// last client leaves.

namespace vexlo::testing {

// True when a display is given (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay();

// The X server arguments of every virtual display the project starts.
const char* VirtualDisplayServerArgs();

// Runs this program again, with the same arguments, inside a new virtual
// display, with the variable `nestedMarker` set so that the inner run does
// not do it again. Returns only when the display could not be started.
void RerunOnVirtualDisplay(int argc, char** argv, const char* nestedMarker);

}  // namespace vexlo::testing
