/*
 * Tells whether a display is named in the environment and, if not, lets a program replace its own
 * process with a rerun of itself under the display script.
 */
#include "VirtualDisplay.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#if !defined(VEXLO_XVFB_SERVER_ARGS) || !defined(VEXLO_VIRTUAL_DISPLAY_RUN)
#error "VEXLO_XVFB_SERVER_ARGS and VEXLO_VIRTUAL_DISPLAY_RUN come from the build"
#endif

namespace vexlo::testing {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to the empty string counts as no display.
    return (x && *x) || (wayland && *wayland);
}

const char* VirtualDisplayServerArgs() { return VEXLO_XVFB_SERVER_ARGS; }

void RerunOnVirtualDisplay(int argc, char** argv, const char* nestedMarker) {
    // Must come before execv, which hands the current environment on.
    setenv(nestedMarker, "1", 1);
    std::vector<char*> args = {const_cast<char*>(VEXLO_VIRTUAL_DISPLAY_RUN), const_cast<char*>("-s"),
                               const_cast<char*>(VirtualDisplayServerArgs())};
    // Starts at 0 so that the program's own name follows the script's options as the command to
    // run.
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(VEXLO_VIRTUAL_DISPLAY_RUN, args.data());
}

}  // namespace vexlo::testing
