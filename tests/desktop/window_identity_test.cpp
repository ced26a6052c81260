// The program's windows carry its desktop identity on X11: the window class
// (both parts of WM_CLASS) is the application id, by which docks match the
// launcher entry's StartupWMClass, and every window, the main window and its
// dialogs, has the program's icon. The program is started as a person starts
// it, on the test's virtual display (which has no window manager, so every
// top-level window is a child of the root window).
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/AppId.h"

namespace fs = std::filesystem;

namespace {

struct ProgramWindow {
    std::string title, instance, windowClass;
    bool hasIcon = false;
};

std::vector<ProgramWindow> MappedWindowsOf(Display* display, pid_t pid) {
    std::vector<ProgramWindow> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom iconAtom = XInternAtom(display, "_NET_WM_ICON", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.override_redirect)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long windowPid = -1;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success && data && items == 1)
            windowPid = *reinterpret_cast<long*>(data);
        if (data) XFree(data);
        if (windowPid != pid) continue;
        ProgramWindow w;
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint)) {
            w.instance = hint.res_name ? hint.res_name : "";
            w.windowClass = hint.res_class ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        data = nullptr;
        if (XGetWindowProperty(display, children[i], iconAtom, 0, 2, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success && data && items == 2)
            w.hasIcon = true;
        if (data) XFree(data);
        data = nullptr;
        if (XGetWindowProperty(display, children[i], nameAtom, 0, 256, False, utf8, &type, &format, &items, &after,
                               &data) == Success && data)
            w.title.assign(reinterpret_cast<char*>(data), items);
        if (data) XFree(data);
        found.push_back(w);
    }
    if (children) XFree(children);
    return found;
}

TEST(WindowIdentity, MainWindowAndTipDialogCarryTheApplicationIdAndIcon) {
    char pattern[] = "/tmp/vexlo-identity-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    fs::create_directories(root / "channel");
    chmod((root / "channel").c_str(), 0700);
    setenv("VEXLO_HOME", (root / "work").c_str(), 1);
    setenv("VEXLO_REGISTRY", (root / "registry").c_str(), 1);
    setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
    setenv("VEXLO_CHANNEL_DIR", (root / "channel").c_str(), 1);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no display";
    const pid_t pid = fork();
    if (pid == 0) {
        execl(VEXLO_PROGRAM_PATH, VEXLO_PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);

    // A first start shows the main window and, over it, the tip of the day.
    std::vector<ProgramWindow> windows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        windows = MappedWindowsOf(display, pid);
        if (windows.size() >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    fs::remove_all(root);

    ASSERT_GE(windows.size(), 2u) << "the main window and the tip dialog did not both appear";
    for (const auto& w : windows) {
        SCOPED_TRACE(w.title);
        EXPECT_EQ(w.instance, vexlo::platform::kAppId);
        EXPECT_EQ(w.windowClass, vexlo::platform::kAppId);
        EXPECT_TRUE(w.hasIcon) << "the window has no icon";
    }
}

}  // namespace
