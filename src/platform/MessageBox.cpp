/*
 * Shows message boxes and page alerts, and keeps the main window and its title for the rest of the
 * program. The message box calls build a request and pass it to Show, which runs the callback set
 * for that moment, offers the request to the hook and opens a GTK dialog if the hook gave no
 * result. Page alerts have a hook of their own that is asked earlier.
 */
#include "MessageBox.h"

#include <gtk/gtk.h>

#include "Text.h"

namespace vexlo::platform {

namespace {
GtkWindow* g_mainWindow = nullptr;
MessageBoxHook g_hook;
PageAlertHook g_alertHook;
std::function<void()> g_before;

int Show(const MessageBoxRequest& request) {
    // Comes before the hook, so it also runs for boxes that the hook answers.
    if (g_before) g_before();
    if (g_hook) {
        if (auto answer = g_hook(request)) return *answer;
    }
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // Icon and buttons sit in separate digits of the flags: MB_YESNO | MB_ICONQUESTION is 0x24,
    // which gives icon 0x20 and buttons 0x4.
    switch (request.Icon()) {
        case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
        case MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
        case MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
        case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
        default: break;
    }
    // An unowned request ignores `owner`; an owned one without `owner` uses the main window, which
    // may still be null.
    GtkWindow* owner = !request.owned ? nullptr : request.owner ? request.owner : g_mainWindow;
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, GTK_BUTTONS_NONE,
                               "%s", request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.caption.c_str());
    // The answer for a box closed without a button. GTK's own responses are negative and the ID
    // constants positive, so the sign tells them apart.
    int fallback = IDOK;
    switch (request.Buttons()) {
        case MB_YESNO:
            gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", IDYES, "_No", IDNO, nullptr);
            fallback = IDNO;
            break;
        case MB_YESNOCANCEL:
            gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", IDYES, "_No", IDNO, "_Cancel", IDCANCEL, nullptr);
            fallback = IDCANCEL;
            break;
        case MB_OKCANCEL:
            gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_OK", IDOK, "_Cancel", IDCANCEL, nullptr);
            fallback = IDCANCEL;
            break;
        default:
            gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", IDOK);
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the box with the window manager counts as its safe answer.
    return response > 0 ? response : fallback;
}
}  // namespace

void SetMainWindow(GtkWindow* window) { g_mainWindow = window; }
GtkWindow* MainWindow() { return g_mainWindow; }

namespace {
std::string g_title = " Vexlo";
}

void SetMainWindowTitle(const std::string& title) {
    // Kept even without a window, so MainWindowTitle can report it.
    g_title = ValidUtf8(title);
    if (g_mainWindow) gtk_window_set_title(g_mainWindow, g_title.c_str());
}

std::string MainWindowTitle() { return g_title; }
void SetMessageBoxHook(MessageBoxHook hook) { g_hook = std::move(hook); }
void SetBeforeMessageBox(std::function<void()> callback) { g_before = std::move(callback); }

int MessageBox(const std::string& text, unsigned flags, const std::string& caption) {
    return Show({ValidUtf8(text), ValidUtf8(caption), flags, true});
}

void SetPageAlertHook(PageAlertHook hook) { g_alertHook = std::move(hook); }

void PageAlert(const std::string& text, GtkWindow* owner) {
    if (g_alertHook) {
        // Show is not reached on this path, so neither the callback before boxes nor the message
        // box hook runs.
        g_alertHook(ValidUtf8(text));
        return;
    }
    MessageBoxRequest request{ValidUtf8(text), kAppCaption, MB_OK | MB_ICONWARNING, true};
    request.owner = owner;
    Show(request);
}

int MessageBoxUnowned(const std::string& text, unsigned flags, const std::string& caption) {
    return Show({ValidUtf8(text), ValidUtf8(caption), flags, false});
}

}  // namespace vexlo::platform
