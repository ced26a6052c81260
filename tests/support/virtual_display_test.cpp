// The project's virtual display keeps running unchanged after its last
// client has left: a program started right after another finds it as the
// first one left it. Run with no display (the program starts its own display
// as the scenario runner does) and under the command the tests use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/VirtualDisplay.h"

namespace {

constexpr const char* kMarker = "VEXLO_DISPLAY_TEST_NESTED";
constexpr const char* kValue = "left by the first client";

int Fail(const char* what) {
    std::fprintf(stderr, "virtual_display_test: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!vexlo::testing::HasDisplay() && !std::getenv(kMarker)) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, kMarker);
        return Fail("there is no display and none could be started");
    }

    // The first client leaves a mark on the root window, then goes: it was
    // the only client.
    Display* first = XOpenDisplay(nullptr);
    if (!first) return Fail("cannot open the display");
    const Atom mark = XInternAtom(first, "VEXLO_DISPLAY_TEST", False);
    XChangeProperty(first, DefaultRootWindow(first), mark, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kValue), static_cast<int>(std::strlen(kValue)));
    XSync(first, False);
    XCloseDisplay(first);
    usleep(500 * 1000);  // long enough for a resetting server to have reset

    Display* next = nullptr;
    for (int i = 0; i < 100 && !next; ++i) {
        next = XOpenDisplay(nullptr);
        if (!next) usleep(50 * 1000);
    }
    if (!next) return Fail("the display refused the next client after the first had left");
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom again = XInternAtom(next, "VEXLO_DISPLAY_TEST", False);
    XGetWindowProperty(next, DefaultRootWindow(next), again, 0, 64, False, XA_STRING, &type, &format, &items, &after,
                       &data);
    const std::string seen = data ? std::string(reinterpret_cast<char*>(data), items) : "";
    if (data) XFree(data);
    XCloseDisplay(next);
    if (seen != kValue) return Fail("the display was reset when its last client left (start it with -noreset)");
    std::printf("the display kept its state after its last client left\n");
    return 0;
}
