#!/usr/bin/env bash
# Data files as whole processes, side by side: a 2000 x 2000 matrix written by numpy.savetxt,
# drawn to a PNG by surfaces-render and by gnuplot (`splot ... matrix with lines`); the same
# matrix as a .npy; and a 20000 x 20000 float32 .npy (1.6 GB), its time and peak memory.
# Usage: bench/compare_data_formats.sh BUILD_DIR (a Release build; bench/run.sh passes its own).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
render="$build/tools/surfaces-render"
python=/usr/bin/python3
for tool in "$render" gnuplot "$python" /usr/bin/time; do
    if ! command -v "$tool" >/dev/null; then
        echo "compare_data_formats.sh: $tool: not found" >&2
        exit 2
    fi
done
render=$(cd "$(dirname "$render")" && pwd)/$(basename "$render")

work=$(mktemp -d "${TMPDIR:-/tmp}/compare-data-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Prepared outside the timing, by numpy's own writers.
"$python" - "$work" <<'PY'
import sys
import numpy as np
work = sys.argv[1]
k, j = np.mgrid[0:2000, 0:2000]
m = np.sin(k / 100.0) * np.cos(j / 77.0)
np.savetxt(f"{work}/m.txt", m)
np.save(f"{work}/m.npy", m)
n = 20000
big = np.lib.format.open_memmap(f"{work}/big.npy", mode="w+", dtype="<f4", shape=(n, n))
x = np.linspace(-3, 3, n, dtype=np.float32)
for first in range(0, n, 500):
    y = x[first:first + 500, None]
    big[first:first + 500] = np.sin(x[None, :] * y) * np.cos(y)
big.flush()
PY

cat >"$work/gnuplot.gp" <<GP
set terminal png size 640,480 background rgb 'black'
unset key; unset border; unset tics; unset colorbox
set output '$work/gnuplot.png'
splot '$work/m.txt' matrix with lines palette
GP

# Rounds that alternate the commands, after one warm-up of each; medians and the spread.
commands=(text npy gnuplot)
run() {
    case $1 in
        text) "$render" --data "$work/m.txt" --png "$work/text.png" ;;
        npy) "$render" --data "$work/m.npy" --png "$work/npy.png" ;;
        gnuplot) gnuplot "$work/gnuplot.gp" ;;
    esac
}
echo "$(gnuplot --version); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for c in "${commands[@]}"; do run "$c"; done
for round in 1 2 3 4 5 6 7; do
    for c in "${commands[@]}"; do
        start=$(date +%s%N)
        run "$c"
        echo "$c $((($(date +%s%N) - start) / 1000000))" >>"$work/times"
    done
done
cmp "$work/text.png" "$work/npy.png"
[ -s "$work/gnuplot.png" ]
for c in "${commands[@]}"; do
    grep "^$c " "$work/times" | sort -k2 -n | awk -v c="$c" '{ t[NR] = $2 }
        END { printf "%s %d %d %d\n", c, t[int((NR + 1) / 2)], t[1], t[NR] }'
done >"$work/medians"
awk -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '{ median[$1] = $2; low[$1] = $3; high[$1] = $4 }
END {
    for (c in median) printf "%s: median %d ms (%d to %d)\n", c, median[c], low[c], high[c]
    text = median["text"]; npy = median["npy"]; gp = median["gnuplot"]
    printf "gnuplot / text: %.1fx (goal 15x: %s)\n", gp / text, (gp / text >= 15) ? "met" : "MISSED"
    printf "npy / text: %.2f (goal at most 0.33: %s)\n", npy / text, (npy / text <= 1 / 3) ? "met" : "MISSED"
    printf "load after: %s\n", load
}' "$work/medians"

# The large file: warmed once (into the page cache), then three runs; the median time and the
# largest peak resident memory.
"$render" --data "$work/big.npy" --png "$work/big.png" >/dev/null
for round in 1 2 3; do
    /usr/bin/time -f "%e %M" -a -o "$work/big.times" \
        "$render" --data "$work/big.npy" --png "$work/big.png"
done
sort -n "$work/big.times" | awk -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
{ seconds[NR] = $1; if ($2 > peak) peak = $2 }
END {
    s = seconds[2]; rate = 400000000 / s / 1e6
    printf "20000 x 20000 float32 .npy: median %.2f s (%.0f million points/s, goal 100: %s), ",
        s, rate, (rate >= 100) ? "met" : "MISSED"
    printf "peak %.1f MB (goal under 64: %s); load %s\n", peak / 1024, (peak < 65536) ? "met" : "MISSED", load
}'
