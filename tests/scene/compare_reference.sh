#!/usr/bin/env bash
# Compares a scene's line log from surfaces-render with the independent Python reference, byte
# for byte; on a difference shows the first lines that differ.
# usage: compare_reference.sh SURFACES_RENDER SCENE
set -euo pipefail
tool=$1
scene=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/reference_lines.py" "$scene" >"$work/reference"
"$tool" "$scene" --lines "$work/render"
if ! cmp -s "$work/reference" "$work/render"; then
    echo "scene $scene: surfaces-render and the reference differ (reference first):" >&2
    diff "$work/reference" "$work/render" | head -20 >&2
    exit 1
fi
echo "scene $scene: $(wc -l <"$work/render") lines agree"
