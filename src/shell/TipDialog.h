#pragma once
// The tip of the day: a tip from the `tips` table ("Desktop Tip:" for a tip
// about this program, "Palm Tip:" for one about the handheld), "Next Tip"
// cycling through them all, and the "Show tip at startup" setting.
#include <cstdint>
#include <string>

namespace vexlo::shell {

// The first tip shown: chosen from the time, never 0 (1 when the choice is
// 0); 0 when there are no tips.
int FirstTipNumber(std::int64_t count, std::uint64_t seed);
// The tip after `current`: 1 again after the last.
int NextTipNumber(int current, std::int64_t count);

// Shows the dialog modally (the view keeps it to one at a time).
void ShowTipDialog();

}  // namespace vexlo::shell
