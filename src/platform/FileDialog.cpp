/*
 * Asks for a file or folder through GTK's native chooser, and launches external programs through
 * GLib. Both choosers take the same path: an installed hook may answer first, otherwise a chooser
 * is built over the main window and handed to RunChooser, which shows it, copies the chosen path
 * and releases it. StartProgram likewise gives way to its hook once one is set. The two hooks are
 * plain globals without a lock.
 */
#include "FileDialog.h"

#include <gtk/gtk.h>

#include "MainWindow.h"

namespace vexlo::platform {

namespace {
FileDialogHook g_dialogHook;
ProgramStartHook g_startHook;

// A pattern that matches without regard to case: "*.jpg" -> "*.[jJ][pP][gG]".
std::string CaseFreePattern(const std::string& pattern) {
    std::string out;
    for (char c : pattern) {
        // Only ASCII letters become a pair in brackets. Digits, dots, wildcards and the bytes of
        // UTF-8 characters pass unchanged, so an accented letter still matches in its own case
        // only.
        if (g_ascii_isalpha(c)) {
            out += '[';
            out += g_ascii_tolower(c);
            out += g_ascii_toupper(c);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

void SetFileDialogHook(FileDialogHook hook) { g_dialogHook = std::move(hook); }
void SetProgramStartHook(ProgramStartHook hook) { g_startHook = std::move(hook); }

namespace {

// Runs a chooser and gives its chosen path, if any; the chooser is freed.
std::optional<std::string> RunChooser(GtkFileChooserNative* dialog) {
    std::optional<std::string> chosen;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // The name is null when the choice has no local path; the caller then gets the same
        // nullopt as for Cancel.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = name;
            g_free(name);
        }
    }
    g_object_unref(dialog);
    return chosen;
}

}  // namespace

std::optional<std::string> ChooseFileToOpen(const FileDialogRequest& request) {
    if (g_dialogHook)
        if (auto answer = g_dialogHook(request)) return *answer;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.empty() ? "Open" : request.title.c_str(), MainWindow(), GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (const FileFilter& f : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.label.c_str());
        for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(filter, CaseFreePattern(p).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    return RunChooser(dialog);
}

std::optional<std::string> ChooseFolder(FileDialogRequest request) {
    // Set before the hook runs, because the hook is shared with ChooseFileToOpen and this flag
    // tells the two requests apart.
    request.folder = true;
    if (g_dialogHook)
        if (auto answer = g_dialogHook(request)) return *answer;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.empty() ? "Choose a Folder" : request.title.c_str(), MainWindow(),
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Choose", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    return RunChooser(dialog);
}

bool StartProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    if (g_startHook) return g_startHook(argv);
    std::vector<gchar*> args;
    for (const std::string& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    // GLib finds the end of the arguments by this null. The pointers before it borrow the strings
    // of argv, which must stay unchanged until the spawn returns.
    args.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib takes care of the ended child itself, so no pid has
    // to be kept.
    const gboolean started = g_spawn_async(
        nullptr, args.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return started;
}

}  // namespace vexlo::platform
