#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need, if missing.
# `setup.sh web` also installs what the web page needs: emscripten to build it, Chromium and
# node with the browser test's npm packages to test it.
set -euo pipefail
cd "$(dirname "$0")/.."
part=${1:-}

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libchafa-dev libpng-dev libwayland-dev zlib1g-dev
  xvfb xauth x11-utils xdotool imagemagick tmux libxtst-dev
  xterm mlterm kitty foot weston xfonts-base libdecor-0-plugin-1-cairo
  gnuplot-nox hyperfine python3 python3-numpy coreutils clang clang-format
  libcli11-dev libmuparser-dev librsvg2-bin help2man man-db
)
if [ "$part" = web ]; then
  packages+=(emscripten chromium nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser test's packages, exactly as the lock file names them.
if [ "$part" = web ]; then
  installed=tests/browser/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ tests/browser/package-lock.json -nt "$installed" ]; then
    npm ci --prefix tests/browser --no-audit --no-fund --loglevel=error
  fi
fi
