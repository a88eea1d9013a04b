#!/usr/bin/env bash
# The web page against the native frame, side by side (bench/web_bench.mjs), and how often its
# picture differs from the render tool's (bench/web_exactness.mjs); needs build-web/
# (bash build.sh web) and Chromium, and says so when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
if [ ! -f build-web/index.html ] || [ ! -d tests/browser/node_modules ]; then
  echo "SKIP web benchmark: build-web/ or the npm packages are missing (bash build.sh web)"
  exit 0
fi
node bench/web_bench.mjs build-web "$build/bench/viewer_frame_bench" "${ROUNDS:-5}"
node bench/web_exactness.mjs build-web "$build/tools/surfaces-render" "$build/web-survey" "${VIEWS:-100}"
