#!/usr/bin/env bash
# One benchmark command: builds Vexlo in Release (./build-bench) and prints one
# table, each figure beside its reference measured in the same run, on a
# virtual display of its own:
#   - the page switch of every page with a controller, first and repeat
#     visit, against the same finished page served statically (five users'
#     full programmes in the database);
#   - start to the first window mapped against a bare GTK window, and start to
#     the start page shown against a bare WebKitGTK program showing it;
#   - the data layer against the same statements straight through SQLite;
#   - the photo pipeline (12- and 108-megapixel JPEG, 12-megapixel HEIC to the
#     handheld bitmap) against libvips, ImageMagick and libheif, with peak
#     memory;
#   - the peak memory of the running program with every page visited against
#     a bare WebKitGTK program that visited the same pages.
# The same table goes to docs/benchmarks.md with the machine and the date.
# Figures are medians; machines shared with other work give noisy times, but
# each ratio compares figures taken minutes apart under the same load.
#
#   scripts/bench.sh [--quick]     --quick: fewer runs, for a try of the script
#   scripts/bench.sh --startup     only the start-up rows: measured, printed and
#                                  put in place of those in docs/benchmarks.md
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build-bench

quick=${VEXLO_BENCH_QUICK:-0}
[ "${1:-}" = "--quick" ] && quick=1
export VEXLO_BENCH_QUICK=$quick
only=${VEXLO_BENCH_ONLY:-}
[ "${1:-}" = "--startup" ] && only=startup
export VEXLO_BENCH_ONLY=$only
if [ $quick = 1 ]; then
  switch_rounds=1 switch_runs=3 starts=2 photo_runs=2 photo_runs_large=1 data_min_time=0.02
else
  switch_rounds=3 switch_runs=3 starts=5 photo_runs=5 photo_runs_large=3 data_min_time=0.1
fi

# The measuring half runs on the virtual display started below.
if [ "${1:-}" = "--measure" ]; then
  shift
  out=$1
  unset WAYLAND_DISPLAY
  bin="$build/bench"
  rows() { grep '^|' || true; }
  section() { printf '| **%s** | | | |\n' "$1" >>"$out"; }

  if [ "$only" = startup ]; then
    echo "start-up ($starts starts of each)..." >&2
    section "Start-up"
    "$bin/startup/startup_probe" "$starts" "$build/src/shell/vexlo" "$bin/startup/bare_gtk_window" \
      "$bin/startup/bare_webkit_page" | rows >>"$out"
    exit 0
  fi

  echo "page switches ($switch_rounds rounds of every page)..." >&2
  section "Page switch: navigation to the filled page laid out and painted, five users' full programmes"
  "$bin/pagehost/pagehost_bench" --rows --rounds "$switch_rounds" --runs "$switch_runs" | rows >>"$out"

  echo "start-up ($starts starts of each)..." >&2
  section "Start-up"
  "$bin/startup/startup_probe" "$starts" "$build/src/shell/vexlo" "$bin/startup/bare_gtk_window" \
    "$bin/startup/bare_webkit_page" | rows >>"$out"

  echo "memory with every page visited..." >&2
  section "Memory: peak resident memory of all the program's processes"
  pages=$(sed -n 's/^ *{"\([A-Z_0-9]*\.HTM\)", "[A-Za-z0-9]*"},$/\1/p' bench/pagehost/ControllerPages.h)
  ours=$("$bin/startup/running_memory" | awk '$1 == "memory" { print $3, $5 }')
  # shellcheck disable=SC2086
  theirs=$("$bin/startup/bare_webkit_page" --visit $pages 2>/dev/null | awk '$1 == "memory" { print $3, $5 }')
  if [ -n "$ours" ] && [ -n "$theirs" ]; then
    set -- $ours $theirs
    awk -v a="$1" -v ap="$2" -v b="$3" -v bp="$4" -v n="$(echo "$pages" | wc -w)" 'BEGIN {
      printf "| running program, start page and the %d pages with a controller visited | %.0f MiB (%d processes) | a bare WebKitGTK program that visited the same pages: %.0f MiB (%d processes) | %.2fx |\n",
        n, a / 1024, ap, b / 1024, bp, a / b }' >>"$out"
  else
    echo "the memory figures are missing" >&2
  fi

  echo "data layer..." >&2
  section "Data layer: five users' full programmes, ODBC driver and the program's data layer"
  "$bin/data/data_bench" --benchmark_format=csv --benchmark_min_time="$data_min_time" 2>/dev/null |
    awk -F, '
      $1 ~ /_median"?$/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/repeats:[0-9]+$/, "", name)
        t = $3; unit = $5; gsub(/"/, "", unit)
        if (unit == "ns") t /= 1000; else if (unit == "ms") t *= 1000
        if (name ~ /^BM_Engine_/) { sub(/^BM_Engine_/, "", name); engine[name] = t }
        else { sub(/^BM_/, "", name); ours[name] = t; order[++n] = name }
      }
      END {
        what["OpenAndFetchAbsolute"] = "cursor open and absolute fetch, meal log (168 rows of a user)"
        what["OpenAndFetchAbsoluteWorkoutLog"] = "cursor open and absolute fetch, workout log"
        what["NextId"] = "next identifier"
        what["ExecuteUpdate"] = "update of one day (written to disk)"
        what["ExecuteDeleteNothing"] = "delete matching no row"
        for (i = 1; i <= n; ++i) {
          k = order[i]
          if (!(k in engine)) continue
          printf "| %s | %.3f ms | the same statements straight through SQLite: %.3f ms | %.2fx |\n",
            (k in what ? what[k] : k), ours[k] / 1000, engine[k] / 1000, ours[k] / engine[k]
        }
      }' >>"$out"

  echo "photos..." >&2
  section "Photo to the handheld bitmap (160 x 160, 256 colours): median time, peak memory"
  photos="$build/photos"
  mkdir -p "$photos"
  kit="$bin/imagekit/imagekit_bench"
  [ -f "$photos/photo-12mp.jpg" ] || "$kit" generate "$photos/photo-12mp.jpg"
  [ -f "$photos/photo-108mp.jpg" ] || "$kit" generate "$photos/photo-108mp.jpg" 12000 9000
  [ -f "$photos/photo-12mp.heic" ] || heif-enc -q 60 -p preset=ultrafast "$photos/photo-12mp.jpg" -o "$photos/photo-12mp.heic" >/dev/null
  "$kit" table "$photos/photo-12mp.jpg" "$photo_runs" | rows >>"$out"
  "$kit" table "$photos/photo-108mp.jpg" "$photo_runs_large" | rows >>"$out"
  "$kit" table "$photos/photo-12mp.heic" "$photo_runs" | rows >>"$out"
  exit 0
fi

started=$(date +%s)

# The reference tools, from Debian as scripts/deps.sh installs the rest.
# ImageMagick is always called as /usr/bin/convert: /usr/local/bin/convert
# may be something else.
tools=(imagemagick libvips-tools libheif-examples xvfb xauth libsqlite3-dev libbenchmark-dev)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "building in Release ($build)..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
if [ "$only" = startup ]; then
  cmake --build "$build" -j"$(nproc)" --target vexlo bare_gtk_window bare_webkit_page startup_probe >/dev/null
else
  cmake --build "$build" -j"$(nproc)" --target vexlo pagehost_bench data_bench imagekit_bench \
    bare_gtk_window bare_webkit_page startup_probe running_memory >/dev/null
fi
built=$(date +%s)

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
scripts/virtual-display.sh "$0" --measure "$rows"
finished=$(date +%s)

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
machine="$cpu, $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
load=$(cut -d' ' -f1-3 /proc/loadavg)
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
table=$(
  echo "| What | Vexlo | Reference, same run | Vexlo / reference |"
  echo "|---|---|---|---|"
  cat "$rows"
)
echo
echo "$table"
echo
echo "Machine: $machine; load average $load at the end; commit $commit; $(date -u '+%Y-%m-%d %H:%M UTC')."
echo "Measured in $((finished - built)) s (the build took $((built - started)) s)."

[ $quick = 1 ] && exit 0
if [ "$only" = startup ]; then
  # The start-up rows of the last full run give way to these, with a note of
  # when they were taken.
  doc="$root/docs/benchmarks.md"
  note="The start-up rows were measured again on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, \
with \`scripts/bench.sh --startup\` ($machine; load average $load at the end)."
  awk -v rows="$rows" -v note="$note" '
    /^\| \*\*Start-up\*\*/ { while ((getline line < rows) > 0) print line; skip = 1; next }
    skip && /^\| \*\*/ { skip = 0 }
    skip { next }
    /^The start-up rows were measured again/ { next }
    { print }
    END { print ""; print note }' "$doc" | cat -s >"$doc.new"
  mv "$doc.new" "$doc"
  echo "start-up rows written to docs/benchmarks.md" >&2
  exit 0
fi
# The server's page switches (scripts/bench-server-pages.sh) stay as they were.
server_section=$(awk '/^## Page switch on a server/ { keep = 1 } keep && /^The start-up rows were measured again/ { keep = 0 }
  keep' "$root/docs/benchmarks.md" 2>/dev/null || true)
cat >"$root/docs/benchmarks.md" <<EOF
# Benchmarks

\`scripts/bench.sh\` builds the program in Release (\`build-bench\`) and measures it on a
virtual display of its own (Xvfb, 1280 x 1024), each figure beside its reference taken in
the same run, so that a ratio compares two figures taken minutes apart under the same load.
Times are medians. Nothing here is a test: the figures vary with the machine and its load.

- **Page switch:** \`pagehost_bench\` fills five users' full programmes (every workout and
  meal day planned and performed, weekly measurements with 12-megapixel photos for the
  shown user, daily vital readings and sleep) and times the navigation from the start
  page to every page with a controller until its last readiness change has been handled
  and the filled page has been laid out and painted with its pictures: the page's
  pictures have loaded, a layout query has been answered after every write the
  controller queued, and the page has painted its next frame. The reference is the same
  finished page served statically (its form renamed so that no controller serves it, its
  scripts' work already in the document, its pictures asked for at the size shown from
  the page host as the page asks for them). The first visit is each page's first in a
  fresh process that visits the pages in the table's order (median over
  $switch_rounds processes); the repeat visit is the median of $switch_runs later visits; both are
  set against the median of the static page's visits.
  The paint is part of the figure because the layout alone cannot be timed fairly: a
  query reaching the web process while it paints the page is answered after the paint,
  one arriving before it at once. The static copy, ready a few milliseconds sooner,
  mostly came first: while the pages' paint took 25 to 80 ms (before the page box's
  shadow lost its blur), the user page measured 10 or 44 ms by which came first, and
  forcing one layout of its static copy at DOMContentLoaded moved the copy's figure from
  11 to 39 ms. The window showed both at the same time, once the paint was done (the
  web view's draws came 36 to 44 ms after the navigation for the page and for its copy
  alike). Pictures a controller sets after the load were not waited for either, while
  the static copy's load waited for its own (the photo album measured 14 ms against a
  floor of 78 ms). The static copy of the measurement sheet and of the photo album asks
  for its pictures from the page host at the size shown, as the page does: the same
  finished page with the same pictures, served without a controller.
- **Start-up:** \`startup_probe\` starts the program ($starts times, after one uncounted start)
  with \`VEXLO_STARTUP_TIMES=1\`, which makes it print the monotonic clock when its first
  window is mapped (the splash) and when the start page has finished loading. The
  references are \`bare_gtk_window\` (one empty GTK window) and \`bare_webkit_page\` (a bare
  WebKitGTK program showing the same start page from the page folder through a
  \`res://\` scheme, with nothing else), started in turn with the program. On standard
  error it prints the median moment each step of the program's start ended (its
  \`vexlo-startup-step\` lines), and the same for the bare WebKitGTK program (\`main\`, \`gtk\`,
  \`view\`: its window shown with the web view, \`load\`: the page requested), to compare them
  step by step. \`scripts/bench.sh --startup\` measures these rows alone and
  puts them in place of those of the last full run. On a machine shared with other work
  the start-up ratio moves by several hundredths from one run to the next; the figures in
  [tray-and-alarms.md](tray-and-alarms.md) ("The start") are medians over several runs,
  also with everything on two cores (\`taskset -c 6,7 scripts/bench.sh --startup\`).
- **Memory:** \`running_memory\` starts the program as its \`main\` does (splash, main
  window, tray, meal alarms) on the five programmes, visits every page with a controller
  and sums the peak resident memory (VmHWM) of its processes: itself, its web process, its
  network process and the handheld manager stand-in it starts. The reference is
  \`bare_webkit_page --visit\` with the same pages (itself, its web and network process).
- **Data layer:** \`data_bench\` (Google Benchmark, medians of 9 repetitions) through the
  program's data layer and the ODBC driver, beside the same statements on the same file
  straight through SQLite's own interface (each prepared, stepped and finalised), with the
  driver's durability settings.
- **Photos:** \`imagekit_bench table\` turns a generated 12- and 108-megapixel JPEG and a
  12-megapixel HEIC of about 3 MB, as a phone writes it (made from the 12-megapixel JPEG
  with \`heif-enc -q 60 -p preset=ultrafast\`), into the
  160 x 160, 256-colour handheld bitmap in a separate process (decoded at the reduced size
  the bitmap needs, as a store does), beside \`vipsthumbnail -s
  160x160\` writing a 256-colour palette PNG, ImageMagick's \`/usr/bin/convert\` with the
  size hint \`-define jpeg:size=320x320\` (JPEG only) and libheif's \`heif-convert\` (HEIC to
  a full-size JPEG: it cannot make a small picture); the HEIC's whole store (the bitmap and
  the full-size JPEG) is also set beside \`heif-convert\`. Peak memory is the highest peak
  resident memory of a run, the kit's HEIF decoding helper included.
  \`scripts/bench-imagekit.sh\` measures the same and whole stores up to 200 megapixels;
  its latest figures are in \`docs/imagekit.md\`.

## Latest run

Machine: $machine; load average $load at the end of the run.
Date: $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit. The measuring took $((finished - built)) s.

$table
EOF
[ -n "$server_section" ] && printf '\n%s\n' "$server_section" >>"$root/docs/benchmarks.md"
echo "written to docs/benchmarks.md" >&2
