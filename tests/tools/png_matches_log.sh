#!/usr/bin/env bash
# One run of surfaces-render with --png and --lines: the picture must show the logged lines, the
# log must equal the one of a run without --png, and the picture the one of a run without --lines.
# usage: png_matches_log.sh SURFACES_RENDER SCENE
set -euo pipefail
tool=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$scene" --png "$work/both.png" --lines "$work/both.lines"
"$tool" "$scene" --lines "$work/alone.lines"
"$tool" "$scene" --png "$work/alone.png"
cmp "$work/both.lines" "$work/alone.lines"
cmp "$work/both.png" "$work/alone.png"
python3 "$here/check_png.py" "$work/both.png" "$work/both.lines"
