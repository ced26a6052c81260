#pragma once
// Modal dialogs of the program (not message boxes): run with RunModalDialog so
// that a test driver can act on them while they are open, and looked at from
// outside through the functions below (title, texts, list lines, buttons and
// check boxes by their labels).
#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace vexlo::platform {

// Shows `dialog` (a GtkDialog) modally, owned by the main window unless it
// has an owner, and returns its response (GTK_RESPONSE_DELETE_EVENT when its
// window was closed). The dialog is not destroyed.
int RunModalDialog(GtkWidget* dialog);

// Called once a dialog is shown, before its own loop runs; `isOpen` tells
// whether the dialog still waits for its answer. A hook may drive the
// dialog and return while it is open; the dialog's loop then goes on.
using ModalDialogHook = std::function<void(GtkWidget* dialog, const std::function<bool()>& isOpen)>;
void SetModalDialogHook(ModalDialogHook hook);

// --- looking at the open dialog (the one opened last that is still open) ----
GtkWidget* TopmostDialog();
std::string DialogTitle(GtkWidget* dialog);
// Static texts and edit lines, in widget order (labels of buttons and check
// boxes are not texts).
std::vector<std::string> DialogTexts(GtkWidget* dialog);
// The lines of the dialog's list, in order.
std::vector<std::string> DialogListLines(GtkWidget* dialog);
// A button or check box by its label (mnemonics left out, trimmed).
GtkWidget* DialogButton(GtkWidget* dialog, const std::string& label);
// The label of a button or check box, mnemonics left out and trimmed.
std::string ButtonLabel(GtkWidget* button);
// Presses a button or toggles a check box as a click would; false when it is
// disabled.
bool ClickDialogButton(GtkWidget* button);
// Closes the dialog with its window's close button.
void CloseDialog(GtkWidget* dialog);
// Handles the events waiting in the main loop.
void ProcessPendingEvents();

}  // namespace vexlo::platform
