#pragma once
// The program's one main window: owner of message boxes and dialogs.
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace vexlo::platform {

void SetMainWindow(GtkWindow* window);
GtkWindow* MainWindow();
// Pages set the title: a leading blank, the page name and " - Vexlo".
void SetMainWindowTitle(const std::string& title);
std::string MainWindowTitle();

}  // namespace vexlo::platform
