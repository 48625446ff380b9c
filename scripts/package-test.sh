#!/usr/bin/env bash
# Builds the Debian package (make package), installs it on this machine with
# dpkg -i, checks what it put where, that it handles orvalis:// links and
# that the installed program starts with one, then removes it again.
# Needs root (or sudo) for dpkg.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
RELEASE_DIR=${RELEASE_DIR:-build-release}

fail() { echo "package test: $*" >&2; exit 1; }

make package RELEASE_DIR="$RELEASE_DIR" >/dev/null
version=$(sed -nE 's/^project\(veltrane-chess-coach VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
deb="$RELEASE_DIR/veltrane-chess-coach_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "$deb was not made"

# The package declares its libraries and carries exactly the expected files.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1 libgtk-3 libcurl libsodium; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
expected="/usr/bin/veltrane-chess-coach
/usr/share/applications/veltrane-chess-coach.desktop
/usr/share/icons/hicolor/128x128/apps/veltrane-chess-coach.png
/usr/share/icons/hicolor/256x256/apps/veltrane-chess-coach.png
/usr/share/icons/hicolor/32x32/apps/veltrane-chess-coach.png"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' | sort)
[ "$files" = "$expected" ] || fail "unexpected files in the package:
$files"

work=$(mktemp -d -t vcc-package-test.XXXXXX)
xvfb=""; app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  $SUDO dpkg -P veltrane-chess-coach >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

$SUDO dpkg -i "$deb" >/dev/null
[ -x /usr/bin/veltrane-chess-coach ] || fail "the program was not installed"
desktop-file-validate /usr/share/applications/veltrane-chess-coach.desktop || fail "invalid desktop entry"
grep -qx 'MimeType=x-scheme-handler/orvalis;' /usr/share/applications/veltrane-chess-coach.desktop || fail "no orvalis scheme"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work" DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
handler=$(xdg-mime query default x-scheme-handler/orvalis)
[ "$handler" = "veltrane-chess-coach.desktop" ] || fail "xdg-mime names \"$handler\" for orvalis links"

# The installed program starts with an app link and shows its window.
display=""
for n in $(seq 9180 9189); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free display in 9180-9189"
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
/usr/bin/veltrane-chess-coach 'orvalis://analyze?fen=8/8/8/8/8/8/8/K6k%20w%20-%20-%200%201' >"$work/app.log" 2>&1 & app=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Veltrane Chess Coach$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$app" 2>/dev/null || fail "the installed program ended: $(cat "$work/app.log")"
  sleep 0.2
done
[ -n "$window" ] || fail "the installed program showed no window"
kill "$app"; wait "$app" 2>/dev/null || true; app=""

# Removal (with purge, so dpkg keeps no record of it) leaves nothing of the package behind.
$SUDO dpkg -P veltrane-chess-coach >/dev/null
dpkg-query -W -f '${Status}' veltrane-chess-coach >/dev/null 2>&1 && fail "dpkg still knows the package after removal"
for file in $expected; do [ ! -e "$file" ] || fail "$file is left after removal"; done
handler=$(xdg-mime query default x-scheme-handler/orvalis || true)
[ -z "$handler" ] || fail "orvalis links still go to \"$handler\" after removal"
echo "package test: $deb installs, handles orvalis:// links, starts, and removes cleanly"
