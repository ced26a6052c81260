#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and ends the display after
# it, as `xvfb-run -a` does, without its race: here the server picks a free
# display number itself (-displayfd), so that programs started side by side
# (the tests under `ctest -j`) never try the same number, where `xvfb-run -a`
# now and then fails to start one of them.
# Usage: virtual-display.sh [-s "SERVER ARGS"] COMMAND [ARG...]
set -u
args="-screen 0 1280x1024x24 -noreset"
if [ "${1:-}" = "-s" ] && [ $# -ge 2 ]; then
  args=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo 'usage: virtual-display.sh [-s "SERVER ARGS"] COMMAND [ARG...]' >&2
  exit 2
fi
dir=$(mktemp -d /tmp/vexlo-display-XXXXXX) || exit 1
# shellcheck disable=SC2086  # the server arguments are words
Xvfb -displayfd 3 $args 3>"$dir/display" 2>"$dir/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 143' TERM INT HUP
# The server writes its display number once it takes connections.
for _ in $(seq 1 400); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$dir/display" 2>/dev/null)
if [ -z "$display" ]; then
  cat "$dir/server.log" >&2
  echo "virtual-display.sh: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=:$display "$@"
