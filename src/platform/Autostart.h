#pragma once
// Start at login: the person's XDG autostart entry for the program,
// $XDG_CONFIG_HOME/autostart/<application id>.desktop (~/.config/autostart
// when XDG_CONFIG_HOME is not set or not an absolute path). The entry starts
// the program hidden in the tray (`vexlo -ShellMin`), so that meal alarms
// come from the moment the person logs in.
#include <filesystem>
#include <string>

namespace vexlo::platform {

[[nodiscard]] std::filesystem::path AutostartFile();
// The entry's text as the program writes it.
[[nodiscard]] std::string AutostartEntryText();

// Whether the entry is there and not switched off (`Hidden=true` or
// `X-GNOME-Autostart-enabled=false`, as session managers read it).
[[nodiscard]] bool StartsAtLogin();

// Writes the entry (beside it under a temporary name, then renamed into
// place) or removes it. False, with the reason in `error`, when that could
// not be done; the entry is then as it was.
bool SetStartAtLogin(bool on, std::string& error);

}  // namespace vexlo::platform
