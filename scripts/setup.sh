#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need, if missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libchafa-dev libpng-dev libwayland-dev zlib1g-dev
  xvfb xauth x11-utils xdotool imagemagick tmux libxtst-dev
  xterm mlterm kitty foot weston xfonts-base libdecor-0-plugin-1-cairo
  gnuplot-nox hyperfine python3 python3-numpy coreutils clang clang-format
  libcli11-dev libmuparser-dev librsvg2-bin help2man man-db
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libcairo2-dev poppler-utils
  python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
