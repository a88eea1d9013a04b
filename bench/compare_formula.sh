#!/usr/bin/env bash
# A formula on a 1000 x 1000 grid as a whole process, side by side with gnuplot's splot of the
# same formula sampled 1000 x 1000 (set samples and isosamples 1000), both to a 640 x 480 PNG.
# Usage: bench/compare_formula.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
for tool in "$render" gnuplot hyperfine; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_formula.sh: $tool: not found" >&2
        exit 2
    fi
done
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-formula-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Written alike in both: * and function calls only.
formula='sin(x*y) + cos(x)*exp(-y*y)'
# -2 to 2 by 0.004, walked while below 2: 1000 values on each axis.
grid=(--x=-2,2,0.004 --y=-2,2,0.004)
cat >"$work/splot.gp" <<GP
set terminal png size 640,480 background rgb 'black'
set output '$work/gnuplot.png'
unset key; unset border; unset tics; unset colorbox
set view 60, 30
set samples 1000, 1000
set isosamples 1000, 1000
splot [-2:2] [-2:2] $formula with lines palette
GP

echo "$(gnuplot --version), $(hyperfine --version), $(nproc) cores"
hyperfine -N --warmup 1 --runs 5 --export-csv "$work/times.csv" \
    -n surfaces-render "$render --surface '$formula' ${grid[*]} --png $work/surfaces.png" \
    -n gnuplot-splot "gnuplot $work/splot.gp"

for png in surfaces gnuplot; do
    if [ ! -s "$work/$png.png" ]; then
        echo "compare_formula.sh: $png.png was not written" >&2
        exit 1
    fi
done
# The same number of segments as a 1000 x 1000 mesh has.
segments=$("$render" --surface "$formula" "${grid[@]}" | wc -l)
echo "surfaces-render drew $segments segments"

# Columns: command, mean, stddev, median, user, system, min, max (seconds).
awk -F, 'NR > 1 { median[$1] = $4 }
END {
    ours = median["surfaces-render"]
    ratio = median["gnuplot-splot"] / ours
    printf "medians: surfaces-render %.1f ms, gnuplot splot %.1f ms\n", ours * 1000,
        median["gnuplot-splot"] * 1000
    printf "gnuplot-splot / surfaces-render: %.1fx (goal 20x: %s)\n", ratio,
        (ratio >= 20) ? "met" : "MISSED"
}' "$work/times.csv"
