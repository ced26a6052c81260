#pragma once
// The system's file-open and folder dialogs, owned by the main window (a portal dialog
// where the desktop offers one), and the external programs the program
// starts without waiting for them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::platform {

// One entry of a file dialog's type list: its label and its name patterns
// ("*.jpg"), matched without regard to case.
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
};

struct FileDialogRequest {
    std::string title;
    std::vector<FileFilter> filters;
    // Added to a typed name that has none.
    std::string defaultExtension;
    // A folder is chosen (ChooseFolder), not a file.
    bool folder = false;
};

// Runs before every file-open dialog; an answer it returns is taken instead
// of showing the dialog: a path, or nullopt inside for Cancel (the scenario
// runner answers the dialog this way).
using FileDialogAnswer = std::optional<std::string>;
using FileDialogHook = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

// The chosen file's path, or nullopt when the dialog was cancelled. The
// program's current folder is never changed.
std::optional<std::string> ChooseFileToOpen(const FileDialogRequest& request);
// The chosen folder's path (the dialog may create one), or nullopt when it was
// cancelled; the hook above answers it too, with `request.folder` set.
std::optional<std::string> ChooseFolder(FileDialogRequest request);

// Starts a program with an argument vector (never through a shell), without
// waiting for it; the program is looked up in PATH when it has no folder.
// False when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);
// Runs instead of starting a program (tests, the scenario runner); returns
// whether the start "succeeded".
using ProgramStartHook = std::function<bool(const std::vector<std::string>&)>;
void SetProgramStartHook(ProgramStartHook hook);

}  // namespace vexlo::platform
