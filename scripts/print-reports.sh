#!/usr/bin/env bash
# Prints every report page to PDF through the program's own print operation
# (the scenario docs/screens/print_reports.scenario, run by the scenario
# runner with its sample data) and turns the first page of each PDF into a
# PNG under docs/screens/print_NAME.png for a person to look at.
# Usage: scripts/print-reports.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
command -v pdftoppm >/dev/null || { echo "pdftoppm is missing: run scripts/deps.sh" >&2; exit 1; }
cmake --build "$build" --target vexlo-scenario -j2 >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The runner writes the PDFs into the folder it is started in.
(cd "$out" && "$build/vexlo-scenario" "$root/docs/screens/print_reports.scenario")
for pdf in "$out"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$pdf" "$root/docs/screens/print_$name"
  echo "docs/screens/print_$name.png"
done
