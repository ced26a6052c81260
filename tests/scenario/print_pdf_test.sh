#!/usr/bin/env bash
# Prints a report page to PDF through the scenario runner and checks that the
# files are PDFs holding the page's text and not its menu bar.
# Usage: print_pdf_test.sh VEXLO_SCENARIO SCENARIO
set -euo pipefail
runner=$1
scenario=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
"$runner" "$scenario"

fail() { echo "FAIL: $*" >&2; exit 1; }
has() { grep -qF -- "$2" <<<"$1" || fail "$3 lacks \"$2\""; }
lacks() { ! grep -qF -- "$2" <<<"$1" || fail "$3 shows \"$2\""; }

for f in chart_report_printed.pdf chart_report_thighs.pdf; do
  [ "$(head -c 4 "$f")" = "%PDF" ] || fail "$f is not a PDF"
done
all=$(pdftotext -layout chart_report_printed.pdf -)
has "$all" "Body Improvement Report" "the printed chart page"
has "$all" "Thighs" "the printed chart page"
has "$all" "Calves" "the printed chart page"
lacks "$all" "Daily Work" "the printed chart page"
lacks "$all" "Print..." "the printed chart page"
thighs=$(pdftotext -layout chart_report_thighs.pdf -)
has "$thighs" "Left Thigh" "the printed enlarged graph"
has "$thighs" "3/15" "the printed enlarged graph"
lacks "$thighs" "Calves" "the printed enlarged graph"
echo "PASS: printed pages hold their text"
