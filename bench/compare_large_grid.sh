#!/usr/bin/env bash
# A 6.5-million-point Mandelbrot grid (2550 x 2550, -2 to 2 by 4/2550, scene c's view) as a whole
# process: the engine against the menu's exact passes (`--exact`, the tool as it drew before the
# engine), both to a 640 x 480 PNG, and the engine's peak memory against scene c's.
# Usage: bench/compare_large_grid.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
for tool in "$render" hyperfine /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_large_grid.sh: $tool: not found" >&2
        exit 2
    fi
done
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-large-XXXXXX")
trap 'rm -rf "$work"' EXIT

step=0.0015686274509803921  # 4 / 2550
large=(--surface mandelbrot --x=-2,2,$step --y=-2,2,$step --view=80,190,230,1314.15)

echo "$(hyperfine --version)"
hyperfine -N --warmup 1 --min-runs 5 --export-csv "$work/times.csv" \
    -n engine "$render ${large[*]} --png $work/engine.png" \
    -n exact "$render ${large[*]} --exact --png $work/exact.png"
cmp "$work/engine.png" "$work/exact.png" || { echo "the pictures differ" >&2; exit 1; }

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
large_kb=$(peak "$render" "${large[@]}" --png "$work/engine.png")
scene_kb=$(peak "$render" c --png "$work/c.png")

awk -F, -v large="$large_kb" -v scene="$scene_kb" 'NR > 1 { median[$1] = $4 }
END {
    ratio = median["exact"] / median["engine"]
    printf "medians: engine %.1f ms, exact passes %.1f ms: %.1fx (goal 5x: %s)\n",
        median["engine"] * 1000, median["exact"] * 1000, ratio, (ratio >= 5 ? "met" : "MISSED")
    printf "peak memory: large grid %d KB, scene c %d KB: %+.1f%% (goal within 10%%: %s)\n",
        large, scene, (large - scene) * 100 / scene, (large <= scene * 1.1 ? "met" : "MISSED")
}' "$work/times.csv"
