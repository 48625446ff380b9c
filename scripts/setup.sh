#!/usr/bin/env bash
# Installs every system and npm package the project needs. Safe to run again:
# it only installs what is missing. `setup.sh run`: only what `make run` needs
# of npm (no end-to-end test packages).
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev libcurl4-openssl-dev libbrotli-dev
  nlohmann-json3-dev libcpp-httplib-dev libgtest-dev
  webkit2gtk-driver xvfb xauth libgl1-mesa-dri openbox
  imagemagick x11-utils xdotool
  libsodium-dev minisign desktop-file-utils xdg-utils
  stockfish nodejs python3
  # Buttons such as the coach's "💬" are emoji: a machine without a font for them draws blanks.
  fonts-noto-color-emoji
)
# Node builds that bundle npm (NodeSource) conflict with Debian's npm package.
command -v npm >/dev/null || APT_PACKAGES+=(npm)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm: better-sqlite3 compiles against the system's Node headers.
export npm_config_nodedir="${npm_config_nodedir:-/usr}"
npm_install() {
  local dir=$1; shift
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund "$@")
  fi
}
npm_install frontend
npm_install service
[ "${1:-}" = run ] || npm_install e2e --ignore-scripts
