#!/usr/bin/env bash
# Fuzzes each image decoder of the image kit with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, for a bounded time per decoder. Not part of the test run.
#
#   scripts/fuzz-imagekit.sh [SECONDS_PER_DECODER] [DECODER...]
#
# Decoders: bmp jpeg png tiff tga pcx heif webp (default: all). Default time: 60 seconds each.
# Builds with clang into build-fuzz-imagekit/; the corpus grows in
# build-fuzz-imagekit/corpus/<decoder>/ from run to run, and inputs that crash are kept as
# build-fuzz-imagekit/findings/<decoder>-crash-*. Exits non-zero when a decoder crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzzers need clang with its sanitizer runtimes.
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q clang libclang-rt-14-dev
fi

seconds=${1:-60}
shift || true
decoders=("$@")
[ ${#decoders[@]} -gt 0 ] || decoders=(bmp jpeg png tiff tga pcx heif webp)

build=build-fuzz-imagekit
CC=clang CXX=clang++ cmake -S fuzz/imagekit -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(make_fuzz_seeds)
for d in "${decoders[@]}"; do targets+=("fuzz_$d"); done
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

# The HEVC encoder (x265) that writes the HEIF seed keeps one buffer to the end of the process.
ASAN_OPTIONS=detect_leaks=0 "$build/make_fuzz_seeds" "$build/seeds"
mkdir -p "$build/findings"

failed=()
for d in "${decoders[@]}"; do
  mkdir -p "$build/corpus/$d"
  echo "== $d: fuzzing for $seconds s"
  if "$build/fuzz_$d" "$build/corpus/$d" "$build/seeds/$d" \
       -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$build/findings/$d-" -print_final_stats=1 \
       >"$build/$d.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "$build/$d.log" | tail -3 || true
    echo "   corpus: $(ls "$build/corpus/$d" | wc -l) inputs"
  else
    failed+=("$d")
    echo "   CRASH: see $build/$d.log and $build/findings/$d-*"
    grep -m1 -E 'ERROR: |runtime error|SUMMARY' "$build/$d.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Decoders that crashed: ${failed[*]}"
  exit 1
fi
echo "No crashes."
