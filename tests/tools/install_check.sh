#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the three programs in bin/, a manual page for each in
# share/man/man1/, the pages read by man without a warning and with the sections a reader looks
# for, and the installed programs answer --version and --help.
# usage: install_check.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
programs=(surfaces surfaces-render surfaces-view)

fail() {
    echo "install_check.sh: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program was not installed"
    page="$prefix/share/man/man1/$program.1"
    [ -s "$page" ] || fail "share/man/man1/$program.1 was not installed"
    version=$("$prefix/bin/$program" --version </dev/null)
    [[ $version =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version: $version"
    help=$("$prefix/bin/$program" --help </dev/null)
    grep -q "^Usage: $program" <<<"$help" || fail "$program --help has no Usage: line"
done

if ! command -v man >/dev/null; then
    echo "install_check.sh: man (man-db) is not installed: the pages were not read" >&2
    exit 77
fi
for program in "${programs[@]}"; do
    page="$prefix/share/man/man1/$program.1"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "$program.1: $warnings"
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$text" || fail "$program.1 has no $section section"
    done
    # The synopsis names the program, as help2man reads it from a Usage: line.
    synopsis=$(grep -A1 '^SYNOPSIS$' <<<"$text")
    grep -q "^ *$program" <<<"$synopsis" || fail "$program.1: empty SYNOPSIS"
done

# The generated pages are their programs' --help: every option is there, and every example stands
# on a line of its own.
render=$(MANWIDTH=200 man -l "$prefix/share/man/man1/surfaces-render.1" 2>/dev/null)
for option in --surface --data --x= --y= --view= --zoom --exact --threads --lines --png --svg \
    --size --colors --version; do
    grep -q -- "$option" <<<"$render" || fail "surfaces-render.1 lacks $option"
done
examples=$(sed -n '/^EXAMPLES$/,/^SEE ALSO$/p' <<<"$render" | grep -c '^ *surfaces-render ')
[ "$examples" -ge 5 ] || fail "surfaces-render.1: $examples examples on lines of their own"
view=$(MANWIDTH=200 man -l "$prefix/share/man/man1/surfaces-view.1" 2>/dev/null)
for word in --size --zoom --version Ctrl+C "s, S" "<, >" ENVIRONMENT SURFACES_DISPLAY; do
    grep -qF -- "$word" <<<"$view" || fail "surfaces-view.1 lacks $word"
done
echo "installed and read: bin/surfaces, bin/surfaces-render, bin/surfaces-view and their pages"
