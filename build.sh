#!/usr/bin/env bash
# Sets up the machine, builds, then runs the program (run), the tests (test) or the
# benchmarks (bench).
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-run}
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
case "$what" in
  run) exec ./build/app/surfaces ;;
  # ctest, then every skip listed with its reason (in CI a skip fails the run: see .ci/run).
  test) exec python3 scripts/run_tests.py --test-dir build --output-on-failure -j "$(nproc)" ;;
  bench) exec bash bench/run.sh ;;
  *) echo "usage: build.sh [run|test|bench]" >&2; exit 2 ;;
esac
