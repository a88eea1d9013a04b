#!/usr/bin/env bash
# Builds the web page with emscripten into build-web/: index.html, surfaces.js, surfaces.wasm.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs its tools with node, which finds their modules only here.
export NODE_PATH=/usr/share/nodejs
if [ ! -f build-wasm/build.ninja ]; then
  emcmake cmake -S web -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-wasm
rm -rf build-web.new
mkdir build-web.new
cp web/index.html build-wasm/surfaces.js build-wasm/surfaces.wasm build-web.new/
rm -rf build-web
mv build-web.new build-web
