#!/usr/bin/env bash
# Installs the build into a throw-away staging folder, as a package would lay it out under /usr, and checks what a
# desktop relies on: every file in its place, a program that finds its library through a path relative to itself
# (not the build folder's), and a menu entry and software-centre description the desktop's own validators accept.
# A validator that is not installed is skipped, and says so.
#   install_test.sh CMAKE BUILD_DIR LIBDIR
set -euo pipefail
cmake="$1" build="$2" libdir="$3"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr >"$stage/install.log" 2>&1 || {
  cat "$stage/install.log" >&2
  fail "cmake --install failed"
}
root="$stage/usr"

program="$root/bin/workbloom"
library="$root/$libdir/workbloom/libworkbloom-app.so"
desktop="$root/share/applications/app.workbloom.desktop"
metainfo="$root/share/metainfo/app.workbloom.metainfo.xml"
for f in "$program" "$library" "$desktop" "$metainfo" "$root/share/icons/hicolor/scalable/apps/app.workbloom.svg"; do
  [ -f "$f" ] || fail "missing ${f#"$stage"}"
done
[ -x "$program" ] || fail "the program is not executable"

# Each bitmap icon is as large as the folder it lies in says.
for size in 16 24 32 48 64 128 256 512; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/app.workbloom.png"
  [ -f "$png" ] || fail "missing ${png#"$stage"}"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "the ${size}px icon is ${width}x${height}"
done

# The only search path is the library's folder, relative to the program's own.
runpath="$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
expected="\$ORIGIN/$(realpath -m --relative-to="/usr/bin" "/usr/$libdir/workbloom")"
[ "$runpath" = "$expected" ] || fail "the program's RUNPATH is '$runpath', not '$expected'"
if readelf -d "$library" | grep -q -E '\((RUNPATH|RPATH)\)'; then
  fail "the application library keeps a search path: $(readelf -d "$library" | grep -E 'RUNPATH|RPATH')"
fi
# The installed program loads its library from there and answers without a display.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version)" ||
  fail "the installed program did not start"
[[ "$version" == "workbloom "* ]] || fail "the installed program answered '$version'"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"
else
  echo "install test: desktop-file-validate is not installed, the menu entry is not validated"
fi
if command -v appstreamcli >/dev/null; then
  # With no finding lowered. The file keeps the name the menu entry and the window's desktop file name share, so
  # its id (three parts, as the validator asks of an application) is longer than its name, which only a check of
  # the whole tree remarks on.
  appstreamcli validate --no-net --pedantic "$metainfo" ||
    fail "appstreamcli refused the software-centre description"
else
  echo "install test: appstreamcli is not installed, the software-centre description is not validated"
fi
echo "install test: the staged tree is complete"
