#!/usr/bin/env bash
# Sets up the machine for what is asked, builds, then runs the program (run), the tests (test)
# or the benchmarks (bench). run installs and builds only what the programs need; test and bench
# add the tests' and the benchmarks' packages and build them too.
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
case "$what" in
  run) tests=OFF ;;
  test | bench) tests=ON ;;
  *) echo "usage: build.sh [run|test|bench]" >&2; exit 2 ;;
esac
bash scripts/setup.sh "$what"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSURFACES_BUILD_TESTS=$tests >/dev/null
cmake --build build
case "$what" in
  run) exec ./build/app/surfaces ;;
  # ctest, then every skip listed with its reason (in CI a skip fails the run: see .ci/run).
  test) exec python3 scripts/run_tests.py --test-dir build --output-on-failure -j "$(nproc)" ;;
  bench) exec bash bench/run.sh ;;
esac
