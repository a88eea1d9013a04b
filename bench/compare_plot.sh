#!/usr/bin/env bash
# A readable plot as a whole process: sin(sqrt(x^2+y^2)) on a 200 x 200 grid with box, ticks,
# numbers, names, title and colour key to a 640 x 480 PNG, side by side with gnuplot (splot,
# isosamples 200, tics, labels, title, colorbox, pngcairo) and matplotlib (plot_wireframe with the
# same axes, labels, title and a colour bar), and against itself without the frame.
# Usage: bench/compare_plot.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render=$(cd "$build/tools" && pwd)/surfaces-render
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-plot-XXXXXX")
trap 'rm -rf "$work"' EXIT

grid="--x=-6,6,0.06 --y=-6,6,0.06"
cat >"$work/plot.gp" <<GP
set terminal pngcairo size 640,480
set output '$work/gnuplot.png'
set isosamples 200, 200
set samples 200, 200
set xrange [-6:6]; set yrange [-6:6]
set xlabel 'x'; set ylabel 'y'; set zlabel 'z'
set title 'sin(sqrt(x^2+y^2))'
set colorbox
set xtics; set ytics; set ztics
unset key
splot sin(sqrt(x**2+y**2)) with lines palette
GP
cat >"$work/plot.py" <<PY
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
x = np.linspace(-6, 6, 200)
X, Y = np.meshgrid(x, x)
Z = np.sin(np.sqrt(X ** 2 + Y ** 2))
fig = plt.figure(figsize=(6.4, 4.8), dpi=100)
ax = fig.add_subplot(projection="3d")
ax.plot_wireframe(X, Y, Z, rstride=1, cstride=1, linewidth=0.5)
m = plt.cm.ScalarMappable(cmap="inferno")
m.set_array(Z)
fig.colorbar(m, ax=ax)
ax.set_xlabel("x"); ax.set_ylabel("y"); ax.set_zlabel("z")
ax.set_title("sin(sqrt(x^2+y^2))")
fig.savefig("$work/matplotlib.png")
PY

commands=(
    "framed=$render --surface sin(sqrt(x^2+y^2)) $grid --title sin(sqrt(x^2+y^2)) --png $work/framed.png"
    "bare=$render --surface sin(sqrt(x^2+y^2)) $grid --no-axes --no-key --aspect=1,1,0.75 --png $work/bare.png"
    "gnuplot=gnuplot $work/plot.gp"
)
ratios=(--ratio gnuplot framed 20 --ratio bare framed 0.87)
if /usr/bin/python3 -c "import matplotlib" 2>/dev/null; then
    commands+=("matplotlib=/usr/bin/python3 $work/plot.py")
    ratios+=(--ratio matplotlib framed 50)
else
    echo "compare_plot.sh: matplotlib not importable by /usr/bin/python3: left out" >&2
fi
echo "load: $(uptime)"
echo "$(gnuplot --version)"
/usr/bin/python3 "$here/alternate.py" --warmup 2 --rounds 15 "${ratios[@]}" "${commands[@]}"
