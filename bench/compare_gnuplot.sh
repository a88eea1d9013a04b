#!/usr/bin/env bash
# Scene c as a whole process, side by side with gnuplot drawing the same 321 x 321 mesh as a PNG:
# once from a prepared data file, once computing the iteration counts itself; then scene c on 1,
# 2, 4, 8 and all threads, their times and CPU times. Rounds alternate the commands.
# Usage: bench/compare_gnuplot.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
here=$(cd "$(dirname "$0")" && pwd)
for tool in "$render" gnuplot /usr/bin/python3; do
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

echo "$(gnuplot --version)"
/usr/bin/python3 "$here/alternate.py" --rounds 30 --warmup 3 \
    --ratio gnuplot-data surfaces-render 15 --ratio gnuplot-computing surfaces-render 60 \
    "surfaces-render=$render c --png $work/surfaces.png" \
    "gnuplot-data=gnuplot $work/from_data.gp" \
    "gnuplot-computing=gnuplot $work/computing.gp"

for png in surfaces from_data computing; do
    if [ ! -s "$work/$png.png" ]; then
        echo "compare_gnuplot.sh: $png.png was not written" >&2
        exit 1
    fi
done

# Threads that always help: no count slower than one, and all of them at most twice one's CPU.
all=$(nproc)
/usr/bin/python3 "$here/alternate.py" --rounds 40 --warmup 3 \
    --ratio threads-1 threads-2 1 --ratio threads-1 threads-4 1 --ratio threads-1 threads-8 1 \
    --ratio threads-1 "threads-$all" 1 --cpu-ratio "threads-$all" threads-1 2 \
    "threads-1=$render c --png $work/t1.png --threads 1" \
    "threads-2=$render c --png $work/t2.png --threads 2" \
    "threads-4=$render c --png $work/t4.png --threads 4" \
    "threads-8=$render c --png $work/t8.png --threads 8" \
    "threads-$all=$render c --png $work/tall.png --threads $all"
for t in t2 t4 t8 tall; do
    cmp "$work/t1.png" "$work/$t.png" || { echo "compare_gnuplot.sh: $t.png differs" >&2; exit 1; }
done
