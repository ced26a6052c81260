#!/usr/bin/env bash
# Benchmarks the image kit on generated phone photos: 12- and 108-megapixel JPEGs and a
# 12-megapixel HEIC turned into the handheld bitmap (fit into 160 x 160, 256 colours, error
# diffusion) beside libvips' vipsthumbnail, ImageMagick with a size hint and, for the HEIC,
# libheif's heif-convert, each figure beside its reference from the same run; then whole
# stores (the kept JPEG written, the bitmap made) of 12, 108 and 200 megapixels and of a
# turned 12-megapixel photo, with their peak memory.
#
#   scripts/bench-imagekit.sh [RUNS] [RUNS_LARGE]      (default 7 and 3)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
runs_large=${2:-3}

# The reference tools; the real ImageMagick is always called as /usr/bin/convert, since
# /usr/local/bin/convert may be something else.
need=()
[ -x /usr/bin/convert ] || need+=(imagemagick)
[ -x /usr/bin/vipsthumbnail ] || need+=(libvips-tools)
{ [ -x /usr/bin/heif-convert ] && [ -x /usr/bin/heif-enc ]; } || need+=(libheif-examples)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi

build=build-bench-imagekit
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target imagekit_bench vexlo-heif-decoder >/dev/null
bench="$build/bench/imagekit/imagekit_bench"

photo() {  # FILE WIDTH HEIGHT [ORIENTATION]
  [ -f "$build/$1" ] || "$bench" generate "$build/$1" "${@:2}"
  echo "$build/$1"
}
p12=$(photo photo-12mp.jpg 4000 3000)
p108=$(photo photo-108mp.jpg 12000 9000)
p200=$(photo photo-200mp.jpg 16320 12240)
turned=$(photo photo-12mp-turned.jpg 4032 3024 6)
heic="$build/photo-12mp.heic"
# As a phone writes it, about 3 MB (the same as scripts/bench.sh makes).
[ -f "$heic" ] || heif-enc -q 60 -p preset=ultrafast "$p12" -o "$heic" >/dev/null

echo "vipsthumbnail: $(vipsthumbnail --vips-version 2>/dev/null | head -1); $(/usr/bin/convert -version | head -1)"
echo "| What | Vexlo | Reference | Ratio |"
echo "|---|---|---|---|"
"$bench" table "$p12" "$runs"
"$bench" table "$p108" "$runs_large"
"$bench" table "$heic" "$runs_large"
echo
"$bench" compare "$p12" "$runs_large" | tail -1
"$bench" heif "$heic" "$runs_large"
for f in "$p12" "$turned" "$p108" "$p200" "$heic"; do "$bench" stores "$f" "$runs_large"; done
