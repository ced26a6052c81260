#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vexlo. Arguments go to the program.
# Without a display the program renders its start page into start-page.png, in
# the folder this command was started from, on a virtual display instead.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display: the start page is written to $here/start-page.png"
  exec scripts/virtual-display.sh build/src/shell/vexlo --screenshot "$here/start-page.png" "$@"
fi
exec build/src/shell/vexlo "$@"
