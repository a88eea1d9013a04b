#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: both programs in bin/, a manual page for each in
# share/man/man1/, the pages read by man without a warning, and the installed tool runs.
# usage: install_check.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for program in surfaces surfaces-render; do
    [ -x "$prefix/bin/$program" ] || { echo "bin/$program was not installed" >&2; exit 1; }
    page="$prefix/share/man/man1/$program.1"
    [ -s "$page" ] || { echo "share/man/man1/$program.1 was not installed" >&2; exit 1; }
done
"$prefix/bin/surfaces-render" --version | grep -q '^surfaces-render '

if ! command -v man >/dev/null; then
    echo "install_check.sh: man (man-db) is not installed: the pages were not read" >&2
    exit 77
fi
for program in surfaces surfaces-render; do
    page="$prefix/share/man/man1/$program.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    if [ -n "$warnings" ]; then
        echo "$program.1: $warnings" >&2
        exit 1
    fi
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME"
done
# The tool's page is its --help: every option is there.
text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/surfaces-render.1" 2>/dev/null)
for option in --surface --data --x= --y= --view= --exact --threads --lines --png --svg --size \
    --colors --version; do
    grep -q -- "$option" <<<"$text" || { echo "surfaces-render.1 lacks $option" >&2; exit 1; }
done
echo "installed and read: bin/surfaces, bin/surfaces-render and their manual pages"
