#!/usr/bin/env bash
# Benchmarks the image kit: generated 12- and 108-megapixel JPEGs (the photos of current phone
# cameras) are turned into the handheld bitmap (fit into 160 x 160, 256 colours, error
# diffusion), next to ImageMagick's convert doing the same. Prints median times, peak memory
# and their ratio.
#
#   scripts/bench-imagekit.sh [RUNS] [RUNS_108MP]      (default 7 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
runs_large=${2:-3}

# The real ImageMagick; /usr/local/bin/convert may be something else, so it is always
# called as /usr/bin/convert.
if ! dpkg-query -W -f='${Status}' imagemagick 2>/dev/null | grep -q 'install ok installed' ||
   [ ! -x /usr/bin/convert ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q imagemagick
fi

build=build-bench-imagekit
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target imagekit_bench >/dev/null
bench="$build/bench/imagekit/imagekit_bench"

echo "ImageMagick: $(/usr/bin/convert -version | head -1)"
photo="$build/photo-12mp.jpg"
[ -f "$photo" ] || "$bench" generate "$photo"
echo "Test photo: $photo ($(du -k "$photo" | cut -f1) KiB)"
"$bench" compare "$photo" "$runs"
large="$build/photo-108mp.jpg"
[ -f "$large" ] || "$bench" generate "$large" 12000 9000
echo "Test photo: $large ($(du -k "$large" | cut -f1) KiB)"
"$bench" compare "$large" "$runs_large"
