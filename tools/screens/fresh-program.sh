# Sourced by the screenshot scripts: a fresh working folder, registry and
# data source for the built program, removed on exit, and `run` to start the
# program on a virtual display. After sourcing, the database is at
# "$VEXLO_HOME/res/KorvaneDB.mdb" with the default user made by a first start.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$repo/build/src/shell/vexlo"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VEXLO_HOME="$work/home" VEXLO_REGISTRY="$work/registry" ODBCINI="$work/odbc.ini" VEXLO_CHANNEL_DIR="$work"
run() { "$repo/scripts/virtual-display.sh" "$program" "$@"; }

# The first start prepares the working folder and makes the default user.
(cd "$work" && run --screenshot /dev/null)
