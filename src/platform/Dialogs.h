#pragma once
// Modal dialogs of the program (alarms, tips, About, Utility): run over the
// main window while the main loop keeps running, so timers still fire. Open
// dialogs can be read and pressed by label, which the scenario runner uses.
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkDialog GtkDialog;
typedef struct _GtkWindow GtkWindow;

namespace vexlo::platform {

// Shows the dialog and returns its response once a button answered it or it
// was closed (GTK_RESPONSE_DELETE_EVENT). The dialog is not destroyed.
// Esc closes it; Enter presses its default button (the dialog's default
// response), unless the keyboard focus is on a button, which Enter presses.
int RunDialog(GtkDialog* dialog);

// The program is ending: every open dialog is closed (as its close button
// does) and a dialog asked for from now on returns at once, closed, until
// this is switched off again (a new start in the same process).
void SetDialogsClosing(bool closing);
[[nodiscard]] bool DialogsClosing();

// Runs, instead of the dialog's own wait, while a dialog is open; when it
// returns with the dialog still open, the dialog waits as usual.
using DialogHook = std::function<void(GtkWindow*)>;
void SetDialogHook(DialogHook hook);

// Dialogs open now, oldest first.
std::vector<GtkWindow*> OpenDialogs();
bool IsDialogOpen(GtkWindow* dialog);

// What a person sees in a dialog.
struct DialogContent {
    std::string title;
    std::vector<std::string> texts;      // static texts and edit lines
    std::vector<std::string> listLines;  // lines of its list box
    struct Control {
        std::string label;  // without mnemonics, trimmed
        bool enabled = true;
        bool checkBox = false;
        bool checked = false;
    };
    std::vector<Control> controls;  // buttons and check boxes
};
DialogContent ReadDialog(GtkWindow* dialog);
// Presses the button, or toggles the check box, with this label; false when
// there is none.
bool PressDialogControl(GtkWindow* dialog, const std::string& label);
// As the window's close button.
void CloseDialog(GtkWindow* dialog);

// "&Next Tip " -> "Next Tip"; "_Close" -> "Close".
std::string WithoutMnemonics(const std::string& label);

}  // namespace vexlo::platform
