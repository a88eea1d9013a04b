#!/usr/bin/env bash
# Sets up the machine for what is asked, builds, then runs the program (run), the tests (test)
# or the benchmarks (bench), or serves the web page (web). run installs and builds only what the
# programs need; test and bench add the tests' and the benchmarks' packages and build them too,
# the web page included (the browser test and benchmark load it); web installs emscripten and
# what the page's test needs, builds the page into build-web/ and serves it on
# http://127.0.0.1:8000/.
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
case "$what" in
  run | web) tests=OFF ;;
  test | bench) tests=ON ;;
  *) echo "usage: build.sh [run|test|bench|web]" >&2; exit 2 ;;
esac
bash scripts/setup.sh "$what"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSURFACES_BUILD_TESTS=$tests >/dev/null
cmake --build build
[ "$what" = run ] || bash scripts/build_web.sh
case "$what" in
  run) exec ./build/app/surfaces ;;
  # ctest, then every skip listed with its reason (in CI a skip fails the run: see .ci/run).
  test) exec python3 scripts/run_tests.py --test-dir build --output-on-failure -j "$(nproc)" ;;
  bench) exec bash bench/run.sh ;;
  web)
    echo "serving build-web/ on http://127.0.0.1:8000/ (Ctrl+C stops)" >&2
    exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web ;;
esac
