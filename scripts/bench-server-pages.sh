#!/usr/bin/env bash
# The page switch on a database server beside the same pages on SQLite: the
# first and the repeat visit of every page with a controller, five users' full
# programmes, in fresh processes that take turns (one on the working SQLite
# database, one on a fresh database of a private server under
# scripts/with-postgres.sh), so that both see the same load. Prints one table
# of medians and puts it in docs/benchmarks.md ("Page switch on a server").
#
#   scripts/bench-server-pages.sh [ROUNDS] [VISITS]   defaults: 5 rounds of 5 visits
# VEXLO_BENCH_BUILD (default build) is the build with vexlo and pagehost_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${1:-5}
visits=${2:-5}
build=${VEXLO_BENCH_BUILD:-build}
bench="$root/$build/bench/pagehost/pagehost_bench"

if [ "${1:-}" = "--measure" ]; then
  rounds=$2 visits=$3
  for ((i = 0; i < rounds; ++i)); do
    "$bench" --raw --runs "$visits" 2>/dev/null | sed 's/^/sqlite /'
    VEXLO_TEST_ON_SERVER=1 "$bench" --raw --runs "$visits" 2>/dev/null | sed 's/^/server /'
  done
  exit 0
fi

[ -x "$bench" ] && [ -x "$build/src/shell/vexlo" ] ||
  { echo "build $build first: cmake --build $build --target vexlo pagehost_bench" >&2; exit 1; }
raw=$(mktemp)
trap 'rm -f "$raw"' EXIT
VEXLO_PROGRAM="$root/$build/src/shell/vexlo" scripts/with-postgres.sh "$0" --measure "$rounds" "$visits" >"$raw"

table=$(
  echo "| Page | SQLite first / repeat | Server first / repeat | Server / SQLite, first / repeat |"
  echo "|---|---|---|---|"
  # Lines "ENGINE switch PAGE FIRST REPEAT STATIC"; medians per engine and page.
  sort -k3,3 -k1,1 -s "$raw" | awk '
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { page = $3; sub(/\..*/, "", page); first[$1, page] = first[$1, page] " " $4; repeat[$1, page] = repeat[$1, page] " " $5 }
    END {
      while ((getline line < "bench/pagehost/ControllerPages.h") > 0)
        if (match(line, /\{"[A-Z_0-9]+\.HTM"/)) {
          page = substr(line, RSTART + 2, RLENGTH - 7)
          if (!(("sqlite", page) in first) || !(("server", page) in first)) continue
          sf = median(first["sqlite", page]); sr = median(repeat["sqlite", page])
          vf = median(first["server", page]); vr = median(repeat["server", page])
          printf "| %s | %.0f / %.0f ms | %.0f / %.0f ms | %.2fx / %.2fx |\n", page, sf, sr, vf, vr, vf / sf, vr / sr
        }
    }'
)
[ "$(echo "$table" | wc -l)" -gt 2 ] || { echo "no page switches were measured" >&2; exit 1; }
machine="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $(nproc) cores"
note="Medians of $rounds rounds of each engine, taking turns, each round a fresh process visiting every page \
$((visits + 1)) times (the first visit, then $visits repeat visits); $machine, load average \
$(cut -d' ' -f1-3 /proc/loadavg) at the end; commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), \
$(date -u '+%Y-%m-%d %H:%M UTC'); \`scripts/bench-server-pages.sh $rounds $visits\`."
echo "$table"
echo
echo "$note"

# The section gives way to the new one; scripts/bench.sh keeps it.
doc="$root/docs/benchmarks.md"
section=$(mktemp)
trap 'rm -f "$raw" "$section"' EXIT
{
  echo "## Page switch on a server"
  echo
  echo "The same page switches on a fresh database of a private PostgreSQL server (Unix socket,"
  echo "\`scripts/with-postgres.sh\`) beside the working SQLite database."
  echo
  echo "$note"
  echo
  echo "$table"
} >"$section"
awk -v section="$section" '
  /^## Page switch on a server/ { skip = 1; next }
  skip && /^## / { skip = 0 }
  skip { next }
  { print }
  END { print ""; while ((getline line < section) > 0) print line }' "$doc" | cat -s >"$doc.new"
mv "$doc.new" "$doc"
echo "written to docs/benchmarks.md" >&2
