#!/usr/bin/env bash
# The program on Wayland: weston with its headless backend, GTK told to use
# Wayland. The start page and a page of each family (set-up, logs, tracking,
# reports, cycles) are pictured in screenshot mode; then the program starts
# as a person starts it: its windows are top-level windows of the
# application id, a second start hands over to the first and ends, and a picture is taken of the
# desktop with the window and the launcher icon in weston's panel
# (OUT_DIR/wayland-desktop.png).
# Usage: wayland_test.sh PROGRAM ICON_DIR OUT_DIR
set -euo pipefail
program=$1
icons=$2
out=$3
tmp=$(mktemp -d /tmp/vexlo-wayland-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"   # the synchronisation manager ends with its folder
}
trap cleanup EXIT
fail=0
say() { echo "$*"; fail=1; }
png_ok() { [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }
png_width() { echo $((16#$(od -An -tx1 -j16 -N4 "$1" | tr -d ' \n'))); }

mkdir -p "$tmp/runtime" "$tmp/channel" "$tmp/shots"
chmod 700 "$tmp/runtime" "$tmp/channel"
export XDG_RUNTIME_DIR=$tmp/runtime WAYLAND_DISPLAY=vexlo-wayland GDK_BACKEND=wayland
export VEXLO_HOME=$tmp/work VEXLO_REGISTRY=$tmp/registry ODBCINI=$tmp/odbc.ini VEXLO_CHANNEL_DIR=$tmp/channel
unset DISPLAY DBUS_SESSION_BUS_ADDRESS

cat >"$tmp/weston.ini" <<INI
[core]
idle-time=0
[shell]
clock-format=none
locking=false
[launcher]
icon=$icons/hicolor/32x32/apps/org.vexlo.Vexlo.png
path=$program
INI
# --debug lets the test read the scene graph and take the picture.
weston --backend=headless-backend.so --use-pixman --width=1280 --height=960 --socket="$WAYLAND_DISPLAY" \
       --debug --config="$tmp/weston.ini" --log="$tmp/weston.log" &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$tmp/weston.log"; echo "weston did not start"; exit 1; }

for page in START.HTM USER_SETUP.HTM DAILYEXEC1.HTM MEASUREMENTS.HTM CHART_REPORT.HTM NEWCYCLE.HTM; do
  shot=$tmp/shots/$page.png
  if ! timeout 90 "$program" --screenshot "$shot" --page "$page" 2>"$tmp/$page.err"; then
    cat "$tmp/$page.err"; say "$page: the program failed under Wayland"; continue
  fi
  png_ok "$shot" && [ "$(png_width "$shot")" -ge 600 ] || say "$page: no picture"
  ! grep -q 'cannot open display' "$tmp/$page.err" || say "$page: not shown on Wayland"
done

scene() { timeout 5 weston-debug scene-graph 2>/dev/null || true; }
# "top-level window 'TITLE' of APP_ID" for every xdg top-level of the program.
toplevels() { scene | grep -A0 "PID $1," | grep -o "top-level window '.*' of [^,]*" || true; }

"$program" 2>"$tmp/program.err" &
pid=$!
pids+=($pid)
for _ in $(seq 300); do
  views=$(toplevels "$pid")
  grep -q "window 'Vexlo Tip of the day'" <<<"$views" && break
  sleep 0.1
done
views=$(toplevels "$pid")
echo "$views"
grep -q "window ' [^']*Vexlo' of org.vexlo.Vexlo" <<<"$views" || say "no main window of org.vexlo.Vexlo"
grep -q "window 'Vexlo Tip of the day' of org.vexlo.Vexlo" <<<"$views" || say "no tip dialog of org.vexlo.Vexlo"
! grep -v " of org.vexlo.Vexlo\$" <<<"$views" | grep -q . || say "a window of another application id"

# A second start hands over to the running program and ends.
timeout 30 "$program" || say "the second start did not end by itself"
kill -0 "$pid" 2>/dev/null || say "the first program ended"

mkdir -p "$out" "$tmp/picture"
(cd "$tmp/picture" && timeout 20 weston-screenshooter) || say "weston-screenshooter failed"
picture=$(ls "$tmp"/picture/*.png 2>/dev/null | head -1)
if [ -n "$picture" ] && png_ok "$picture"; then cp "$picture" "$out/wayland-desktop.png"; else say "no desktop picture"; fi
exit $fail
