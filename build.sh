#!/usr/bin/env bash
# Sets up the machine, builds, then runs the program (run), the tests (test) or the
# benchmarks (bench); `web` builds the web page into build-web/ and serves it on
# http://127.0.0.1:8000/. The tests and benchmarks build the web page too, for the browser's.
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
part=
case "$what" in test | bench | web) part=web ;; esac
bash scripts/setup.sh $part
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
[ -n "$part" ] && bash scripts/build_web.sh
case "$what" in
  run) exec ./build/app/surfaces ;;
  # ctest, then every skip listed with its reason (in CI a skip fails the run: see .ci/run).
  test) exec python3 scripts/run_tests.py --test-dir build --output-on-failure -j "$(nproc)" ;;
  bench) exec bash bench/run.sh ;;
  web)
    echo "serving build-web/ on http://127.0.0.1:8000/ (Ctrl+C stops)" >&2
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web ;;
  *) echo "usage: build.sh [run|test|bench|web]" >&2; exit 2 ;;
esac
