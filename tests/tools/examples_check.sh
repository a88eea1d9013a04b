#!/usr/bin/env bash
# The commands of the README's "Plot your own data", run as they stand (from the checkout, with
# the build's programs for the installed names the README writes): each draws a picture; the
# viewer draws and saves one off screen. The same for the three first commands of "Plot your own
# surface".
# Usage: examples_check.sh SOURCE_DIR RENDER VIEWER
set -euo pipefail
source=$1
render=$2
viewer=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/examples-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$source"
section=$(awk '/^## Plot your own data/ { on = 1; next } /^## / { on = 0 } on' README.md)
renders=$(grep '^surfaces-render ' <<<"$section")
views=$(grep '^surfaces-view ' <<<"$section")
[ "$(wc -l <<<"$renders")" -ge 5 ] && [ "$(wc -l <<<"$views")" -ge 5 ] || {
    echo "examples_check.sh: the README section lists too few commands" >&2
    exit 1
}
n=0
while read -r command; do
    n=$((n + 1))
    args=${command#surfaces-render }
    # shellcheck disable=SC2086 # the README's words, split as the shell splits them
    set -- $args
    png="$work/render-$n.png"
    out=()
    for a in "$@"; do
        case $a in *.png) out+=("$png") ;; *) out+=("$a") ;; esac
    done
    "$render" "${out[@]}" 2>"$work/err"
    [ -s "$png" ] || { echo "no picture from: $command" >&2; exit 1; }
    [ ! -s "$work/err" ] || { echo "messages from: $command: $(cat "$work/err")" >&2; exit 1; }
done <<<"$renders"
cmp "$work/render-1.png" "$work/render-2.png"
cmp "$work/render-1.png" "$work/render-3.png"
n=0
while read -r command; do
    n=$((n + 1))
    args=${command#surfaces-view }
    # shellcheck disable=SC2086
    set -- $args
    placed=()
    for a in "$@"; do
        case $a in examples/*) placed+=("$source/$a") ;; *) placed+=("$a") ;; esac
    done
    mkdir "$work/view-$n"
    # Off screen, the key 's' saves the picture into the current folder.
    (cd "$work/view-$n" && printf 's' | SURFACES_DISPLAY=none "$viewer" "${placed[@]}" \
        >/dev/null 2>"$work/err") || {
        echo "the viewer failed: $command: $(cat "$work/err")" >&2
        exit 1
    }
    [ -s "$work/view-$n/surfaces-view-1.png" ] || { echo "no saved picture: $command" >&2; exit 1; }
done <<<"$views"
# The three first commands of "Plot your own surface" too.
first=$(awk '/^## Plot your own surface/ { on = 1; next } /^## / { on = 0 } on' README.md |
    grep -E '^surfaces-(render|view) ')
[ "$(wc -l <<<"$first")" -eq 3 ] || { echo "examples_check.sh: not three first commands" >&2; exit 1; }
n=0
while read -r command; do
    n=$((n + 1))
    # shellcheck disable=SC2086
    set -- $command
    program=$1
    shift
    words=()
    for a in "$@"; do
        a=${a#\'}
        a=${a%\'}
        case $a in examples/*) words+=("$source/$a") ;; *) words+=("$a") ;; esac
    done
    mkdir "$work/first-$n"
    if [ "$program" = surfaces-render ]; then
        (cd "$work/first-$n" && "$render" "${words[@]}" 2>"$work/err") &&
            compgen -G "$work/first-$n/*.png" >/dev/null ||
            { echo "no picture from: $command: $(cat "$work/err")" >&2; exit 1; }
    else
        (cd "$work/first-$n" && printf 's' | SURFACES_DISPLAY=none "$viewer" "${words[@]}" \
            >/dev/null 2>"$work/err") && [ -s "$work/first-$n/surfaces-view-1.png" ] ||
            { echo "the viewer failed: $command: $(cat "$work/err")" >&2; exit 1; }
    fi
done <<<"$first"
echo "examples_check.sh: $(wc -l <<<"$renders") render and $(wc -l <<<"$views") viewer commands ran," \
    "and the README's three first commands"
