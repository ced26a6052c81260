// The memory of the running program with every page visited: starts the
// program as its own main() does (splash, main window, tray, meal alarms,
// controllers) on a working folder holding five users' full programmes (the
// shown user's measurements with 12-megapixel photos), visits every page
// served by a controller from the start page, and prints the peak resident
// memory of its processes (itself, its web process, its network process).
// Runs itself on a virtual display when there is none.
//
// A dialog the program opens is closed; a message is answered "No".
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ControllerPages.h"
#include "FiveProgrammes.h"
#include "ProcessMemory.h"
#include "data/QuenbyDB.h"
#include "pagehost/ExSetupView.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "shell/ExSetupApp.h"
#include "support/VirtualDisplay.h"

#include "BenchWorkspace.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (!vexlo::testing::HasDisplay() && !std::getenv("VEXLO_BENCH_NESTED")) {
        vexlo::testing::RerunOnVirtualDisplay(argc, argv, "VEXLO_BENCH_NESTED");
        return 2;
    }
    const fs::path root = PrepareBenchWorkspace("vexlo-memory-bench");
    std::setlocale(LC_NUMERIC, "C");
    vexlo::CQuenbyDB::PrepareProcess();
    FillFiveProgrammes();
    FillFiveMeasurementHistories();
    WriteMeasurementPhotos(vexlo::CQuenbyDB::WorkingFolder() / "images", 3);
    // No tip of the day at the start: nobody is there to close it.
    vexlo::platform::Registry::Current().WriteString(vexlo::platform::kTipKey, "ShowTip", "0");
    vexlo::platform::SetMessageBoxHook([](const vexlo::platform::MessageBoxRequest& request) -> std::optional<int> {
        std::fprintf(stderr, "message answered No: %s\n", request.text.c_str());
        return vexlo::platform::IDNO;
    });
    vexlo::platform::SetDialogHook([](GtkWindow* dialog) { gtk_window_close(dialog); });

    int status = 0;
    {
        const char* words[] = {"vexlo"};
        vexlo::shell::CExSetupApp app;
        if (app.Start(vexlo::platform::ParseCommandLine(1, words)) != vexlo::shell::CExSetupApp::kRunning ||
            !app.View()->WaitUntilIdle(30000)) {
            std::fprintf(stderr, "the program did not show its start page\n");
            return 1;
        }
        int visited = 0;
        for (const ControllerPage& p : kControllerPages) {
            app.View()->LoadFromResource(p.page);
            if (app.View()->WaitUntilIdle(30000)) ++visited;
            else std::fprintf(stderr, "the page %s did not finish loading\n", p.page);
        }
        if (visited == static_cast<int>(std::size(kControllerPages))) PrintTreeMemory("vexlo");
        else status = 1;
    }
    vexlo::platform::SetDialogHook(nullptr);
    vexlo::platform::SetMessageBoxHook(nullptr);
    fs::current_path("/");
    fs::remove_all(root);
    return status;
}
