#!/usr/bin/env bash
# The Debian package made by CPack from this build folder: lintian finds no
# error in it; it holds every delivered file in its standard place; its
# dependencies were computed from the binaries. Installed with dpkg into a
# scratch root, the installed program starts in screenshot mode with the
# build folder hidden and fills the user's data folder; removing and purging
# the package leaves that folder as it was.
# Usage: package_test.sh CPACK BUILD_DIR
set -euo pipefail
cpack=$1
build=$(cd "$2" && pwd)
tmp=$(mktemp -d /tmp/vexlo-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT   # the synchronisation manager ends with its folder
fail=0
say() { echo "$*"; fail=1; }

(cd "$tmp" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log"; echo "cpack failed"; exit 1; }
deb=$(ls "$tmp"/pkg/vexlo_*.deb)

# lintian: warnings are shown, an error fails.
lintian --allow-root --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
cat "$tmp/lintian.log"
if grep -q '^E: ' "$tmp/lintian.log"; then say "lintian reports errors"; fi

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's:^\./:/:' >"$tmp/contents"
for f in /usr/bin/vexlo \
         /usr/lib/$multiarch/vexlo/libtessaly.so /usr/lib/$multiarch/vexlo/tessaly-host \
         /usr/lib/$multiarch/vexlo/res/HotSync /usr/lib/$multiarch/vexlo/res/libCondMgr.so \
         /usr/share/vexlo/res/KorvaneDB.mdb /usr/share/vexlo/res/HotSync /usr/share/vexlo/res/Vexlo.prc \
         /usr/share/vexlo/images/not.jpg \
         /usr/share/applications/org.vexlo.Vexlo.desktop /usr/share/metainfo/org.vexlo.Vexlo.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.vexlo.Vexlo.svg \
         /usr/share/icons/hicolor/48x48/apps/org.vexlo.Vexlo.png \
         /usr/share/man/man1/vexlo.1.gz /usr/share/doc/vexlo/copyright; do
  grep -qx "$f" "$tmp/contents" || say "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
# libheif1 for the HEIF helper; libpulse0, the indicator library and libpq5
# for what the program loads when it first needs it (sound, the tray icon,
# the saves of other desks on a shared server).
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libodbc2 libc6 libsqliteodbc libheif1 libpulse0 \
           libayatana-appindicator3-1 libpq5; do
  grep -q "$lib" <<<"$depends" || say "the package does not depend on $lib: $depends"
done
# The program itself does not load those at its start.
dpkg-deb -x "$deb" "$tmp/unpacked"
needed=$(readelf -d "$tmp/unpacked/usr/bin/vexlo" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -q '^libgtk-3' <<<"$needed" || say "no libraries read from the program: $needed"
for lib in libheif libpulse libayatana-appindicator3 libpq; do
  if grep -q "^$lib" <<<"$needed"; then say "the program links $lib, which it loads only when needed"; fi
done

# A scratch root with a dpkg database of its own; the libraries are this
# machine's.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless)
"${dpkg_root[@]}" -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; echo "dpkg -i failed"; exit 1; }

# A person's first start: only HOME given, the data folder in its default place.
home=$tmp/home
mkdir -p "$home" "$tmp/run" "$tmp/channel"
chmod 700 "$tmp/channel"
unset VEXLO_HOME VEXLO_REGISTRY VEXLO_DELIVERY XDG_DATA_HOME XDG_CONFIG_HOME ODBCINI
export HOME=$home VEXLO_CHANNEL_DIR=$tmp/channel
start='mount -t tmpfs -o size=1m vexlo-hidden "$1" && cd "$2" && exec timeout 60 "$3" --screenshot start.png'
if [ "$(id -u)" -eq 0 ]; then hide=(unshare -m); else hide=(unshare -rm); fi
if "${hide[@]}" true 2>/dev/null; then
  "${hide[@]}" sh -c "$start" sh "$build" "$tmp/run" "$root/usr/bin/vexlo" || say "the installed program failed"
else
  echo "note: no mount namespace here; the build folder stays visible"
  (cd "$tmp/run" && timeout 60 "$root/usr/bin/vexlo" --screenshot start.png) || say "the installed program failed"
fi
[ "$(head -c 8 "$tmp/run/start.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  say "no start page picture"
data=$home/.local/share/vexlo
for f in res/KorvaneDB.mdb res/libCondMgr.so res/HotSync images/not.jpg; do
  [ -f "$data/$f" ] && [ ! -L "$data/$f" ] || say "the data folder lacks $f as a file of its own"
done
[ -x "$data/res/HotSync" ] || say "the data folder's HotSync is not executable"

# Removing and purging the package takes its files and leaves the data folder.
before=$(cd "$data" && find . -type f -exec sha256sum {} + | sort)
"${dpkg_root[@]}" -r vexlo >>"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; say "dpkg -r failed"; }
"${dpkg_root[@]}" -P vexlo >>"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; say "dpkg -P failed"; }
[ ! -e "$root/usr/bin/vexlo" ] && [ ! -e "$root/usr/share/vexlo" ] || say "removing left the program's files"
after=$(cd "$data" 2>/dev/null && find . -type f -exec sha256sum {} + | sort)
[ "$before" = "$after" ] || say "removing the package changed the data folder"
exit $fail
