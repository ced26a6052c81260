#pragma once
// The "Select User" dialog: for whom the handheld package is installed.
#include <filesystem>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace tessaly {

// Whether dialogs and message boxes can be shown (a display is there).
bool CanShowWindows();
// Shows a message box with the caption and icon (platform flags); without a
// display the text goes to standard error. Returns the button pressed.
int ShowMessage(const std::string& text, unsigned flags, const std::string& caption);

// The HotSync users come from the install aide in `setupFolder`. Empty when
// the person chose nobody, there is nobody to choose, or the install aide is
// missing (the person is told in the last two cases).
std::string SelectHotSyncUser(GtkWindow* owner, const std::filesystem::path& setupFolder);

}  // namespace tessaly
