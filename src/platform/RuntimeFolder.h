#pragma once
// The program's private per-user folder for files of the running program:
// the window-message channel's sockets and the tray icon's picture.
//   $VEXLO_CHANNEL_DIR          when set (tests; taken as given),
//   else $XDG_RUNTIME_DIR/vexlo,
//   else /tmp/vexlo-<uid>.
// Every place that needs the folder goes through here, so it is always
// created owner-only (0700), whatever the umask.
#include <string>

namespace vexlo::platform {

struct RuntimeFolder {
    std::string path;   // empty when the folder cannot be had privately
    std::string error;  // why not, for a person
};
RuntimeFolder PrivateRuntimeFolder();

// Makes `dir` a folder only its owner can use: created 0700 when missing; a
// folder of ours that others may read or enter but not change (left by an
// older version that created it with the default mode) is made 0700 again.
// Refused, with the reason in `error`: a link, anything but a folder, a
// folder of another user, or one that others may write to.
bool MakePrivateFolder(const std::string& dir, std::string& error);

}  // namespace vexlo::platform
