#!/usr/bin/env bash
# A relative --screenshot file lands in the folder the program was started
# in, not in its working folder; a page that shows a message on a fresh
# folder (a report without data) is still pictured, nobody being there to
# answer. Usage: screenshot_folder_test.sh PROGRAM
set -euo pipefail
program=$1
tmp=$(mktemp -d /tmp/vexlo-shot-XXXXXX)
trap 'rm -rf "$tmp"' EXIT   # the synchronisation manager ends with its folder
mkdir -p "$tmp/started-here/sub" "$tmp/channel"
chmod 700 "$tmp/channel"
export VEXLO_HOME="$tmp/work" VEXLO_REGISTRY="$tmp/registry" ODBCINI="$tmp/odbc.ini" VEXLO_CHANNEL_DIR="$tmp/channel"

cd "$tmp/started-here"
"$program" --screenshot start.png
"$program" --screenshot sub/user.png --page USER_SETUP.HTM
timeout 60 "$program" --screenshot report.png --page ULREPORT.HTM 2>"$tmp/report.err"
grep -q 'Not Yet Performed' "$tmp/report.err" || { echo "the report's message was not reported"; exit 1; }

fail=0
for f in started-here/start.png started-here/sub/user.png started-here/report.png; do
  if [ ! -s "$tmp/$f" ] || [ "$(head -c 8 "$tmp/$f" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "no picture at $f"; fail=1
  fi
done
if [ -e "$tmp/work/start.png" ] || [ -e "$tmp/work/sub" ]; then
  echo "a picture landed in the working folder"; fail=1
fi
exit $fail
