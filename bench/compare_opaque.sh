#!/usr/bin/env bash
# Opaque surfaces as whole processes, side by side: scene c with --hidden against its see-through
# picture and against gnuplot's hidden3d on the same 321 x 321 mesh; --fill of a 1000 x 1000
# formula against gnuplot's pm3d and matplotlib's plot_surface of the same grid. Rounds alternate
# the commands.
# Usage: bench/compare_opaque.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
here=$(cd "$(dirname "$0")" && pwd)
for tool in "$render" gnuplot /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_opaque.sh: $tool: not found" >&2
        exit 2
    fi
done
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-opaque-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Scene c's grid for gnuplot, prepared outside the timing: x y count, a blank line after each row.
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

common="set terminal png size 640,480 background rgb 'black'
unset key; unset border; unset tics; unset colorbox"
cat >"$work/hidden3d.gp" <<GP
$common
set output '$work/hidden3d.png'
set view 80, 230
set hidden3d
splot '$work/mesh.dat' using 1:2:3 with lines palette
GP
# The same 1000 x 1000 grid of the same formula, filled and coloured by height.
formula='sin(3*sqrt(x^2+y^2))'
cat >"$work/pm3d.gp" <<GP
$common
set output '$work/pm3d.png'
set view 60, 30
set samples 1000, 1000
set isosamples 1000, 1000
splot [-3:2.994] [-3:2.994] sin(3*sqrt(x**2+y**2)) with pm3d
GP
cat >"$work/surface.py" <<PY
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
x = -3 + 0.006 * np.arange(1000)
X, Y = np.meshgrid(x, x)
fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
ax = fig.add_subplot(projection="3d")
ax.plot_surface(X, Y, np.sin(3 * np.sqrt(X**2 + Y**2)), cmap="inferno", rstride=1, cstride=1,
                linewidth=0, antialiased=False)
ax.set_axis_off()
fig.savefig("$work/surface.png")
PY

uptime
echo "$(gnuplot --version)"
/usr/bin/python3 "$here/alternate.py" --rounds 20 --warmup 3 \
    --ratio see-through hidden 0.5 --ratio gnuplot-hidden3d hidden 10 \
    "see-through=$render c --png $work/c.png" \
    "hidden=$render c --hidden --png $work/c-hidden.png" \
    "gnuplot-hidden3d=gnuplot $work/hidden3d.gp"

grid="--surface $formula --x=-3,3,0.006 --y=-3,3,0.006 --colors 256"
/usr/bin/python3 "$here/alternate.py" --rounds 5 --warmup 1 --ratio gnuplot-pm3d fill 20 \
    "fill=$render $grid --fill --png $work/fill.png" \
    "gnuplot-pm3d=gnuplot $work/pm3d.gp"
if /usr/bin/python3 -c "import matplotlib, numpy" 2>/dev/null; then
    /usr/bin/python3 "$here/alternate.py" --rounds 3 --warmup 1 \
        --ratio matplotlib-surface fill 50 \
        "fill=$render $grid --fill --png $work/fill.png" \
        "matplotlib-surface=/usr/bin/python3 $work/surface.py"
else
    echo "compare_opaque.sh: matplotlib is not installed (python3-matplotlib): left out"
fi

for png in c-hidden hidden3d fill pm3d; do
    if [ ! -s "$work/$png.png" ]; then
        echo "compare_opaque.sh: $png.png was not written" >&2
        exit 1
    fi
done
