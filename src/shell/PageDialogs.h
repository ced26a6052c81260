#pragma once
// The About and Utility dialogs: each shows one page of the program
// (ABOUT.HTM, UTILITIES.HTM) in a browser view of its own, modally over the
// main window. Every page's menu bar opens them.
namespace vexlo::shell {

void ShowAboutDialog();
void ShowUtilityDialog();

}  // namespace vexlo::shell
