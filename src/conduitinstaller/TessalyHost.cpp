// tessaly-host: loads libtessaly.so and calls its exports as a setup program
// would, for people and for tests.
//
//   tessaly-host [--library FILE] [--unattended] COMMAND [ARGS...]
//
// Commands (each prints "result N", or "result null" for a pointer):
//   setup FOLDER                  InstallShieldInstallConduit(window, "", FOLDER)
//   install L C CREATOR CONDUIT PACKAGE DIRECTORY DISPLAY PRIORITY INFO
//                                 InstallConduit(...)
//   uninstall L CREATOR           UninstallConduit(L, CREATOR)
//   setup-uninstall               InstallShieldUninstallConduit(...)
//   close-hotsync FOLDER          CloseHotsync("", "", FOLDER)
//   decode CODE                   DecodePCIErrorCode(CODE)
//   uninst-initialize             UninstInitialize(...)
//   uninst-uninitialize           UninstUnInitialize(...)
//   set-app-path FOLDER           records the program folder as a setup
//                                 program does (App Paths of "Vexlo.exe")
//
// With --unattended every message box and dialog the library shows is
// printed ("message CAPTION ICON TEXT", "dialog TITLE", "text ...",
// "list ...") and answered with its OK button, so that scripts and tests can
// run the library without a person.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Tessaly.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

namespace {

// Hands back 2 so that callers can end with "return Usage()". That keeps a wrong command line
// apart from exit status 1, which main uses when the library, one of its exports or the registry
// fails.
int Usage() {
    std::cerr << "usage: tessaly-host [--library FILE] [--unattended] COMMAND [ARGS...]\n"
                 "commands: setup FOLDER | install L C CREATOR CONDUIT PACKAGE DIRECTORY DISPLAY PRIORITY INFO |\n"
                 "          uninstall L CREATOR | setup-uninstall | close-hotsync FOLDER | decode CODE |\n"
                 "          uninst-initialize | uninst-uninitialize | set-app-path FOLDER\n";
    return 2;
}

// Keeps each message on one output line, which a script can read line by line: "a\nb" is printed
// as "a|b".
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

// Types without a case of their own give "none". That includes GTK_MESSAGE_OTHER, the value
// AnswerWindows starts from.
const char* IconName(GtkMessageType type) {
    switch (type) {
        case GTK_MESSAGE_ERROR: return "error";
        case GTK_MESSAGE_WARNING: return "warning";
        case GTK_MESSAGE_QUESTION: return "question";
        case GTK_MESSAGE_INFO: return "information";
        default: return "none";
    }
}

// Answers the windows the library opens, printing what they show.
gboolean AnswerWindows(gpointer) {
    // Static, so it outlives a single timer call: a dialog that is still visible at the next tick
    // is neither printed nor answered again.
    static std::set<GtkWidget*> answered;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* window = GTK_WIDGET(w->data);
        // The owner window made in main is a plain GtkWindow, so the dialog test passes over it.
        if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window) || answered.count(window)) continue;
        answered.insert(window);
        const char* title = gtk_window_get_title(GTK_WINDOW(window));
        if (GTK_IS_MESSAGE_DIALOG(window)) {
            gchar* text = nullptr;
            GtkMessageType type = GTK_MESSAGE_OTHER;
            // g_object_get returns a newly allocated copy of the text, which is why it is released
            // with g_free below.
            g_object_get(window, "text", &text, "message-type", &type, nullptr);
            std::cout << "message " << (title ? title : "") << " " << IconName(type) << " " << OneLine(text ? text : "")
                      << std::endl;
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(window), 1);  // OK
            continue;
        }
        // Read before OK is pressed, because the press may close the dialog and take its contents
        // with it.
        const auto content = vexlo::platform::ReadDialog(GTK_WINDOW(window));
        std::cout << "dialog " << content.title << std::endl;
        for (const auto& text : content.texts) std::cout << "text " << text << std::endl;
        std::string list;
        // Joins the list lines with the same "|" that OneLine uses, so the lines "Ann" and "Bob"
        // give "list Ann|Bob". An empty list still prints its "list" line.
        for (const auto& line : content.listLines) list += (list.empty() ? "" : "|") + line;
        std::cout << "list " << list << std::endl;
        vexlo::platform::PressDialogControl(GTK_WINDOW(window), "OK");
    }
    g_list_free(windows);
    // Keeps the timer alive, since one library call may open several windows one after another.
    return G_SOURCE_CONTINUE;
}

#ifndef TESSALY_FROM_HOST
// A build can define its own path here. A relative one is taken from the host's folder, while an
// absolute one replaces that folder when the paths are joined.
#define TESSALY_FROM_HOST "../lib"
#endif

// Beside the host (the build tree and the installed private library folder),
// else in TESSALY_FROM_HOST from it.
std::string DefaultLibrary() {
    std::error_code ec;
    // On Linux this link names the running executable, so the search does not depend on the
    // current directory or on how the host was started. If it cannot be read, the error code is
    // set instead of an exception thrown, and "." is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path folder = ec ? std::filesystem::path(".") : self.parent_path();
    const std::filesystem::path beside = folder / "libtessaly.so";
    if (std::filesystem::exists(beside, ec)) return beside.string();
    // With the default setting, a host in /opt/x/bin gives /opt/x/bin/../lib, which is normalised
    // to /opt/x/lib. Existence is not checked here; a missing file shows up when dlopen fails.
    return (folder / TESSALY_FROM_HOST / "libtessaly.so").lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string library = DefaultLibrary();
    bool unattended = false;
    int i = 1;
    // Options end at the first argument without "--", which becomes the command; everything after
    // it belongs to the command, even if it starts with "--". A "--library" with no file after it
    // ends in the usage text.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--unattended") == 0) unattended = true;
        else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) library = argv[++i];
        else return Usage();
    }
    if (i >= argc) return Usage();
    const std::string command = argv[i];
    std::vector<std::string> args(argv + i + 1, argv + argc);

    // Handled before GTK and the library are touched, so it needs neither a display nor
    // libtessaly.so.
    if (command == "set-app-path") {
        if (args.size() != 1) return Usage();
        auto& registry = vexlo::platform::Registry::Current();
        const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vexlo.exe";
        const bool ok = registry.CreateKey(key) && registry.WriteString(key, "Path", args[0]);
        std::cout << "result " << (ok ? 0 : -1) << std::endl;
        return ok ? 0 : 1;
    }

    // Unlike gtk_init, this returns false when no display can be opened instead of ending the
    // program. The commands then still run, with a null owner and no timer. GTK may remove its own
    // options from argv, but the command and its arguments were copied before.
    const bool windows = gtk_init_check(&argc, &argv);
    GtkWidget* owner = windows ? gtk_window_new(GTK_WINDOW_TOPLEVEL) : nullptr;
    if (owner) gtk_window_set_title(GTK_WINDOW(owner), "Vexlo Setup");
    // Must be set up before the export is called, because a modal dialog blocks that call. The
    // host runs no main loop of its own, so the timer fires only while the called code runs one.
    if (windows && unattended) g_timeout_add(50, AnswerWindows, nullptr);

    // RTLD_NOW resolves the library's undefined symbols while loading, so a missing one is
    // reported here and not in the middle of a call. RTLD_LOCAL keeps its symbols out of the
    // global scope; they are reached through dlsym.
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::cerr << "tessaly-host: cannot load " << library << ": " << dlerror() << "\n";
        return 1;
    }
    auto resolve = [lib](const char* name) {
        void* f = dlsym(lib, name);
        if (!f) std::cerr << "tessaly-host: the library has no " << name << "\n";
        return f;
    };
    // Tested together with the command name, so a known command with the wrong number of arguments
    // falls through to the usage text at the end of the chain.
    const auto need = [&](size_t n) { return args.size() == n; };
    long result = 0;
    bool pointerResult = false;
    void* pointer = nullptr;
    if (command == "setup" && need(1)) {
        // dlsym returns an untyped pointer, so the compiler cannot check this cast. The function
        // type in Tessaly.h has to match the export exactly, here and in the branches below.
        auto* f = reinterpret_cast<TessalyInstallShieldInstallConduitFn*>(resolve("InstallShieldInstallConduit"));
        if (!f) return 1;
        result = f(owner, "", args[0].c_str());
    } else if (command == "install" && need(9)) {
        auto* f = reinterpret_cast<TessalyInstallConduitFn*>(resolve("InstallConduit"));
        if (!f) return 1;
        // atoi turns a priority that is not a number into 0. The text pointers stay valid during
        // the call because args owns the strings.
        result = f(args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(), args[4].c_str(),
                   args[5].c_str(), args[6].c_str(), std::atoi(args[7].c_str()), args[8].c_str());
    } else if (command == "uninstall" && need(2)) {
        auto* f = reinterpret_cast<TessalyUninstallConduitFn*>(resolve("UninstallConduit"));
        if (!f) return 1;
        result = f(args[0].c_str(), args[1].c_str());
    } else if (command == "setup-uninstall" && need(0)) {
        auto* f = reinterpret_cast<TessalyInstallShieldUninstallConduitFn*>(resolve("InstallShieldUninstallConduit"));
        if (!f) return 1;
        result = f("", "", "", "", "");
    } else if (command == "close-hotsync" && need(1)) {
        auto* f = reinterpret_cast<TessalyCloseHotsyncFn*>(resolve("CloseHotsync"));
        if (!f) return 1;
        result = f("", "", args[0].c_str());
    } else if (command == "decode" && need(1)) {
        auto* f = reinterpret_cast<TessalyDecodePCIErrorCodeFn*>(resolve("DecodePCIErrorCode"));
        if (!f) return 1;
        result = f(std::atoi(args[0].c_str()));
    } else if (command == "uninst-initialize" && need(0)) {
        auto* f = reinterpret_cast<TessalyUninstInitializeFn*>(resolve("UninstInitialize"));
        if (!f) return 1;
        // Only null or not null is printed later, since an address would differ from run to run.
        pointer = f(nullptr, nullptr, 0);
        pointerResult = true;
    } else if (command == "uninst-uninitialize" && need(0)) {
        auto* f = reinterpret_cast<TessalyUninstUnInitializeFn*>(resolve("UninstUnInitialize"));
        if (!f) return 1;
        result = f(nullptr, nullptr, 0);
    } else {
        return Usage();
    }
    // The exit status is 0 once the export has been called, whatever it returned. A script has to
    // read the "result" line to learn how the call went.
    if (pointerResult) std::cout << "result " << (pointer ? "pointer" : "null") << std::endl;
    else std::cout << "result " << result << std::endl;
    dlclose(lib);
    return 0;
}
