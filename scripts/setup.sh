#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked: run (build and use the
# programs), web (run adds emscripten for the web page, Chromium and node for its test, and the
# test's npm packages), test (web adds the tests' clients, servers and parsers) or bench (test
# adds the benchmarks and their peers). Without an argument: everything.
# usage: scripts/setup.sh [run|web|test|bench]
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-bench}

# Building and running the programs: compiler and build tools, the libraries they link, and
# help2man for their manual pages.
run_packages=(
  build-essential cmake ninja-build pkg-config coreutils
  libsdl2-dev libwayland-dev libdecor-0-plugin-1-cairo libchafa-dev libpng-dev zlib1g-dev
  libcli11-dev libmuparser-dev help2man man-db
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libcairo2-dev
)
# The web page: emscripten builds it; Chromium and node (with npm) test it.
web_packages=(emscripten chromium nodejs)
command -v npm >/dev/null || web_packages+=(npm)
# The tests: GoogleTest, clang (CI builds with it too), the display servers, terminal emulators
# and clients the tests drive, and real readers of what the programs write (ImageMagick, rsvg,
# poppler and qpdf, numpy, gnuplot's own tables).
test_packages=(
  libgtest-dev libgmock-dev clang clang-format
  xvfb xauth x11-utils xdotool imagemagick tmux
  xterm mlterm kitty foot weston xfonts-base
  python3 python3-numpy librsvg2-bin gnuplot-nox poppler-utils qpdf
)
# The benchmarks: Google Benchmark, XTest for the window latency, and the peers measured side by
# side.
bench_packages=(libbenchmark-dev libxtst-dev hyperfine gnuplot-nox python3-matplotlib)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  web) packages=("${run_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}") ;;
  bench)
    packages=("${run_packages[@]}" "${web_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}")
    ;;
  *) echo "usage: scripts/setup.sh [run|web|test|bench]" >&2; exit 2 ;;
esac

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

# The browser test's npm packages, exactly as its lock file names them.
if [ "$what" != run ]; then
  installed=tests/browser/node_modules/.package-lock.json
  if [ ! -f "$installed" ] || [ tests/browser/package-lock.json -nt "$installed" ]; then
    npm ci --prefix tests/browser --no-audit --no-fund --loglevel=error
  fi
fi
