#!/usr/bin/env bash
# The launcher entry, the AppStream metainfo, the icons and the manual page:
# valid for their tools, and all named by the one application id of the
# program (src/platform/AppId.h), the newest release being the project's
# version. Usage: desktop_files_test.sh SOURCE_DIR PROJECT_VERSION
set -euo pipefail
src=$1
version=$2
data=$src/data
fail=0
say() { echo "$*"; fail=1; }

id=$(sed -n 's/.*kAppId = "\([^"]*\)".*/\1/p' "$src/src/platform/AppId.h")
[ -n "$id" ] || { echo "no application id in AppId.h"; exit 1; }
desktop=$data/$id.desktop
metainfo=$data/$id.metainfo.xml
[ -f "$desktop" ] || say "no launcher entry named $id.desktop"
[ -f "$metainfo" ] || say "no metainfo named $id.metainfo.xml"
[ $fail -eq 0 ] || exit 1

desktop-file-validate "$desktop" || say "desktop-file-validate refuses $desktop"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo"; say "appstreamcli refuses $metainfo"; }

# Every place that names the program's identity names the same id.
entry() { sed -n "0,/^\[Desktop Action/s/^$1=//p" "$desktop"; }
while IFS='|' read -r what got; do
  [ "$got" = "$id" ] || say "$what is '$got', not '$id'"
done <<EOT
Icon of the launcher entry|$(entry Icon)
StartupWMClass of the launcher entry|$(entry StartupWMClass)
id of the metainfo|$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
launchable of the metainfo|$(sed -n 's:.*<launchable type="desktop-id">\(.*\)\.desktop</launchable>.*:\1:p' "$metainfo")
EOT
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
[ "$newest" = "$version" ] || say "the newest release of the metainfo is '$newest', the project's version is '$version'"
grep -q '<screenshot' "$metainfo" || say "the metainfo shows no screenshot"
for shot in $(sed -n 's:.*<image[^>]*>https\?\://[^<]*/screens/\([^<]*\)</image>.*:\1:p' "$metainfo"); do
  [ -f "$src/docs/screens/$shot" ] || say "the metainfo's screenshot $shot is not in docs/screens"
done

# The icon: scalable, and a PNG of its folder's size at every usual size.
[ -f "$data/icons/hicolor/scalable/apps/$id.svg" ] || say "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  png=$data/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$png" ]; then say "no ${size}x${size} icon"; continue; fi
  w=$((16#$(od -An -tx1 -j16 -N4 "$png" | tr -d ' \n')))
  h=$((16#$(od -An -tx1 -j20 -N4 "$png" | tr -d ' \n')))
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || say "the ${size}x${size} icon is ${w}x${h}"
done

# The manual page renders without a warning and documents every flag.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$data/vexlo.1" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || say "the manual page has warnings: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$data/vexlo.1" 2>/dev/null | col -b)
for flag in -ShellMin -Embedding -Automation --screenshot --print-pdf --page VEXLO_HOME; do
  grep -q -- "$flag" <<<"$page" || say "the manual page does not mention $flag"
done
exit $fail
