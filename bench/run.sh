#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them all, then the side-by-side comparison scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench
for b in build-bench/bench/*_bench; do
  echo "== $b"
  "$b" "$@"
done
for s in bench/compare_*.sh; do
  [ -e "$s" ] || continue
  echo "== $s"
  bash "$s" build-bench
done
