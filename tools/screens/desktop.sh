#!/usr/bin/env bash
# Draws docs/screens/start.png (the start page with a user, in the
# program's screenshot mode) and docs/screens/wayland-desktop.png (the
# program under weston with its launcher icon in the panel, the picture
# that wayland_test takes). Run from anywhere after a build.
set -euo pipefail
source "$(dirname "$0")/fresh-program.sh"
sqlite3 "$VEXLO_HOME/res/KorvaneDB.mdb" "update UserDB set UserName = 'Anna' where ID = 1;"
(cd "$work" && run --screenshot "$repo/docs/screens/start.png")
echo "written: $repo/docs/screens/start.png"
"$repo/tests/desktop/wayland_test.sh" "$program" "$repo/build/share/icons" "$work/pictures" >/dev/null
cp "$work/pictures/wayland-desktop.png" "$repo/docs/screens/wayland-desktop.png"
echo "written: $repo/docs/screens/wayland-desktop.png"
