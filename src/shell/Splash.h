#pragma once
// The start-up splash: a picture, "Please wait Vexlo starting.......", the
// version and a progress bar that fills in eleven ticks of 50 ms, shown while
// the main window is created.
namespace vexlo::shell {

void ShowSplash();

}  // namespace vexlo::shell
