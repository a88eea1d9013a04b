#!/usr/bin/env bash
# Builds the web page with emscripten into build-web/: index.html, surfaces.js, surfaces.wasm.
# PROFILE=1 builds it into build-web-profile/ instead, keeping the functions' names for a
# profiler (bench/web_profile.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs its tools with node, which finds their modules only here.
export NODE_PATH=/usr/share/nodejs
wasm=build-wasm site=build-web profile=OFF
if [ "${PROFILE:-0}" = 1 ]; then wasm=build-wasm-profile site=build-web-profile profile=ON; fi
if [ ! -f $wasm/build.ninja ]; then
  emcmake cmake -S web -B $wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DSURFACES_WEB_PROFILE=$profile >/dev/null
fi
cmake --build $wasm
rm -rf $site.new
mkdir $site.new
cp web/index.html $wasm/surfaces.js $wasm/surfaces.wasm $site.new/
rm -rf $site
mv $site.new $site
