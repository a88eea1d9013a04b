#!/usr/bin/env bash
# A 6.5-million-point Mandelbrot grid (2550 x 2550, -2 to 2 by 4/2550, scene c's view) as a whole
# process: the engine against the menu's exact passes (`--exact`, the tool as it drew before the
# engine), both to a 640 x 480 PNG, and on 1, 2, 4 and 8 threads; then the peak memory of a
# 100-million-point grid (10000 x 10000) written as PNG, SVG and line log at once against scene
# c's to PNG. Rounds alternate the commands.
# Usage: bench/compare_large_grid.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
here=$(cd "$(dirname "$0")" && pwd)
for tool in "$render" /usr/bin/python3 /usr/bin/time; do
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

/usr/bin/python3 "$here/alternate.py" --rounds 5 --warmup 1 --ratio exact engine 12 \
    "engine=$render ${large[*]} --png $work/engine.png" \
    "exact=$render ${large[*]} --exact --png $work/exact.png"
cmp "$work/engine.png" "$work/exact.png" || { echo "the pictures differ" >&2; exit 1; }

/usr/bin/python3 "$here/alternate.py" --rounds 7 --warmup 1 \
    --ratio threads-1 threads-2 1 --ratio threads-1 threads-4 1 --ratio threads-1 threads-8 1 \
    "threads-1=$render ${large[*]} --png $work/t1.png --threads 1" \
    "threads-2=$render ${large[*]} --png $work/t2.png --threads 2" \
    "threads-4=$render ${large[*]} --png $work/t4.png --threads 4" \
    "threads-8=$render ${large[*]} --png $work/t8.png --threads 8"
for t in t1 t2 t4 t8; do
    cmp "$work/engine.png" "$work/$t.png" || { echo "$t.png differs" >&2; exit 1; }
done

# The log and the SVG go to /dev/null: some gigabytes that only need to pass through.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
huge=(--surface mandelbrot --x=-2,2,0.00040000001 --y=-2,2,0.00040000001 --view=80,190,230,1314.15)
huge_kb=$(peak "$render" "${huge[@]}" --png "$work/huge.png" --svg /dev/null --lines /dev/null)
scene_kb=$(peak "$render" c --png "$work/c.png")
awk -v huge="$huge_kb" -v scene="$scene_kb" 'BEGIN {
    printf "peak memory: 100-million-point grid to PNG, SVG and log %d KB, scene c to PNG %d KB: " \
        "%.2fx (goal at most 2x: %s)\n", huge, scene, huge / scene, (huge <= 2 * scene ? "met" : "MISSED")
}'
