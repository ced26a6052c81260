#!/usr/bin/env bash
# A relative --screenshot file lands in the folder the program was started
# in, not in its working folder; a page that shows a message on a fresh
# folder (a report without data) is still pictured, nobody being there to
# answer. A page pictured alone on a new folder finds the default user the
# start page makes, and writes nothing for a user who does not exist.
# Usage: screenshot_folder_test.sh PROGRAM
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
# A new folder whose first run pictures a sheet that fills in a default
# measurement and a workout template.
for page in MEASUREMENTS.HTM DAILYEXEC1.HTM; do
  VEXLO_HOME="$tmp/alone-$page" VEXLO_REGISTRY="$tmp/registry-$page" ODBCINI="$tmp/odbc-$page.ini" \
    timeout 60 "$program" --screenshot "$tmp/alone-$page.png" --page "$page"
  db="$tmp/alone-$page/res/KorvaneDB.mdb"
  users=$(sqlite3 "$db" "select ID || ':' || UserName from UserDB")
  [ "$users" = "1:Default User" ] || { echo "$page alone: the users are '$users'"; fail=1; }
  nobody=$(sqlite3 "$db" "select (select count(*) from MeasurementDB where UserID not in (select ID from UserDB))
                                + (select count(*) from tmpUpperBodyDB where UserID not in (select ID from UserDB))")
  [ "$nobody" = 0 ] || { echo "$page alone: $nobody record(s) of no user"; fail=1; }
done
for f in started-here/start.png started-here/sub/user.png started-here/report.png; do
  if [ ! -s "$tmp/$f" ] || [ "$(head -c 8 "$tmp/$f" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "no picture at $f"; fail=1
  fi
done
if [ -e "$tmp/work/start.png" ] || [ -e "$tmp/work/sub" ]; then
  echo "a picture landed in the working folder"; fail=1
fi
exit $fail
