#!/usr/bin/env bash
# Builds the Debian package of Vexlo: a Release build with Debian's hardening
# flags in build-package/, then CPack from its install rules. Prints the path
# of the .deb (build-package/vexlo_VERSION_ARCH.deb).
#
#   scripts/package.sh            then, to install it:  sudo apt install ./build-package/vexlo_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The compiler and linker flags every Debian package is built with
# (fortified functions, stack protector, read-only relocations).
eval "$(dpkg-buildflags --export=sh)"
export CPPFLAGS CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS
build=build-package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexlo vexlo-heif-decoder tessaly tessaly-host handheld_standin desktop_documents >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/vexlo_*.deb
