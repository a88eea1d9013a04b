#!/usr/bin/env bash
# Scene c as a whole process, side by side with gnuplot drawing the same 321 x 321 mesh as a PNG:
# once from a prepared data file, once computing the iteration counts itself.
# Usage: bench/compare_gnuplot.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
for tool in "$render" gnuplot hyperfine; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_gnuplot.sh: $tool: not found" >&2
        exit 2
    fi
done
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-gnuplot-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Scene c's grid, -2 to 2 by 0.0125 on both axes, walked by repeated addition: x y count, one
# blank line after each row of 321 points, as gnuplot reads a grid. Prepared outside the timing.
awk 'BEGIN {
    y = -2.0
    for (j = 0; j < 321; j++) {
        x = -2.0
        for (i = 0; i < 321; i++) {
            re = y; im = x; n = 0
            while (n < 16 && sqrt(re * re + im * im) <= 2.0) {
                t = re * re - im * im + y; im = 2 * re * im + x; re = t; n++
            }
            printf "%.17g %.17g %d\n", x, y, n
            x += 0.0125
        }
        printf "\n"
        y += 0.0125
    }
}' >"$work/mesh.dat"

# Both draw a wire-frame mesh coloured by height on black, nothing else, at about scene c's view.
common="set terminal png size 640,480 background rgb 'black'
unset key; unset border; unset tics; unset colorbox
set view 80, 230"
cat >"$work/from_data.gp" <<GP
$common
set output '$work/from_data.png'
splot '$work/mesh.dat' using 1:2:3 with lines palette
GP
cat >"$work/computing.gp" <<GP
$common
set output '$work/computing.png'
set samples 321, 321
set isosamples 321, 321
count(zr, zi, cr, ci, n) = (n >= 16 || sqrt(zr*zr + zi*zi) > 2) ? n : \\
    count(zr*zr - zi*zi + cr, 2*zr*zi + ci, cr, ci, n + 1)
splot [-2:2] [-2:2] count(y, x, y, x, 0) with lines palette
GP

echo "$(gnuplot --version), $(hyperfine --version)"
hyperfine -N --warmup 2 --min-runs 10 --export-csv "$work/times.csv" \
    -n surfaces-render "$render c --png $work/surfaces.png" \
    -n gnuplot-data "gnuplot $work/from_data.gp" \
    -n gnuplot-computing "gnuplot $work/computing.gp"

for png in surfaces from_data computing; do
    if [ ! -s "$work/$png.png" ]; then
        echo "compare_gnuplot.sh: $png.png was not written" >&2
        exit 1
    fi
done

# Columns: command, mean, stddev, median, user, system, min, max (seconds).
awk -F, 'NR > 1 { median[$1] = $4 }
END {
    ours = median["surfaces-render"]
    split("gnuplot-data 8 gnuplot-computing 25", goal, " ")
    printf "medians: surfaces-render %.1f ms, gnuplot from data %.1f ms, gnuplot computing %.1f ms\n",
        ours * 1000, median["gnuplot-data"] * 1000, median["gnuplot-computing"] * 1000
    for (i = 1; i <= 3; i += 2) {
        ratio = median[goal[i]] / ours
        verdict = (ratio >= goal[i + 1]) ? "met" : "MISSED"
        printf "%s / surfaces-render: %.1fx (goal %dx: %s)\n", goal[i], ratio, goal[i + 1], verdict
    }
}' "$work/times.csv"
