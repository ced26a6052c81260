#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# in screenshot mode on a fresh working folder, with the build folder hidden
# (an empty folder mounted over it, in a mount namespace of its own) so that
# nothing can come from there. A file added to the installed delivery shows
# that the working folder was filled from the prefix.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d /tmp/vexlo-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT   # the synchronisation manager ends with its folder
prefix=$tmp/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vexlo share/vexlo/res/KorvaneDB.mdb share/vexlo/res/libCondMgr.so share/vexlo/res/HotSync \
         share/vexlo/images/not.jpg; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
echo "from the prefix" > "$prefix/share/vexlo/res/installed.txt"

mkdir -p "$tmp/run" "$tmp/channel"
chmod 700 "$tmp/channel"
export VEXLO_HOME="$tmp/work" VEXLO_REGISTRY="$tmp/registry" ODBCINI="$tmp/odbc.ini" VEXLO_CHANNEL_DIR="$tmp/channel"
unset VEXLO_DELIVERY

start='mount -t tmpfs -o size=1m vexlo-hidden "$1" && cd "$2" && exec timeout 60 "$3" --screenshot start.png'
if [ "$(id -u)" -eq 0 ]; then hide=(unshare -m); else hide=(unshare -rm); fi
if "${hide[@]}" true 2>/dev/null; then
  "${hide[@]}" sh -c "$start" sh "$build" "$tmp/run" "$prefix/bin/vexlo" || { echo "the installed program failed"; exit 1; }
else
  echo "note: no mount namespace here; the build folder stays visible"
  (cd "$tmp/run" && timeout 60 "$prefix/bin/vexlo" --screenshot start.png) || { echo "the installed program failed"; exit 1; }
fi

fail=0
if [ "$(head -c 8 "$tmp/run/start.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
  echo "no start page picture"; fail=1
fi
for f in res/KorvaneDB.mdb res/libCondMgr.so res/HotSync images/not.jpg res/installed.txt; do
  [ -e "$tmp/work/$f" ] || { echo "the working folder lacks $f"; fail=1; }
done
[ -x "$tmp/work/res/HotSync" ] || { echo "HotSync is not executable"; fail=1; }
exit $fail
