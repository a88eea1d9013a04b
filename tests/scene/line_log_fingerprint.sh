#!/usr/bin/env bash
# Checks the SHA-256 of a scene's line log, so that a change to any pixel decision is noticed.
# usage: line_log_fingerprint.sh SURFACES_RENDER SCENE EXPECTED_SHA256
set -euo pipefail
tool=$1
scene=$2
expected=$3
actual=$("$tool" "$scene" --lines - | sha256sum | cut -d' ' -f1)
if [ "$actual" != "$expected" ]; then
    echo "scene $scene: line log fingerprint $actual, expected $expected" >&2
    exit 1
fi
echo "scene $scene: fingerprint $actual"
