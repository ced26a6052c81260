#pragma once
// Start-up timestamps for the start-up benchmark, printed only when the
// environment variable VEXLO_STARTUP_TIMES is 1: one line on standard error
// when the first window is mapped, one when the start page has finished
// loading, each with the monotonic clock in microseconds
// ("vexlo-startup: window-mapped 123456789"), and one line per step of the
// start ("vexlo-startup-step: controllers 123456789"), for a profile of it.
namespace vexlo::shell {

// Call once, after gtk_init; does nothing unless asked for.
void ReportStartupTimesWhenAsked();
// The end of a step of the start, when asked for (`step` is one word).
void MarkStartupStep(const char* step);

}  // namespace vexlo::shell
