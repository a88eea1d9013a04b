#!/usr/bin/env bash
# The build lists its tests and benchmarks by name, so a new folder or file must be added to a
# list: this fails, naming it, when one was forgotten and would silently never build or run.
set -euo pipefail
root=${1:?usage: listed_check.sh SOURCE_ROOT}
cd "$root"
status=0

# The words of a CMake list: everything after "set(NAME" up to the closing parenthesis.
list_words() {
  sed -n "/^set($2\b/,/)/p" "$1" | sed -e "s/^set($2//" -e 's/)//' | tr -s ' \n' '\n' | sed '/^$/d'
}

folders=$(list_words tests/CMakeLists.txt test_folders)
for dir in tests/*/; do
  name=$(basename "$dir")
  [ -f "$dir/CMakeLists.txt" ] || continue
  if ! grep -qx "$name" <<<"$folders"; then
    echo "tests/$name is not in test_folders of tests/CMakeLists.txt" >&2
    status=1
  fi
done

benchmarks=$(list_words bench/CMakeLists.txt benchmarks)
for src in bench/*_bench.cpp; do
  name=$(basename "$src" .cpp)
  if ! grep -qx "$name" <<<"$benchmarks"; then
    echo "$src is not in benchmarks of bench/CMakeLists.txt" >&2
    status=1
  fi
done

# Every source of a test folder is named in that folder's CMakeLists.txt.
while IFS= read -r src; do
  dir=$(dirname "$src")
  if ! grep -qw "$(basename "$src")" "$dir/CMakeLists.txt"; then
    echo "$src is not named in $dir/CMakeLists.txt" >&2
    status=1
  fi
done < <(find tests -mindepth 2 -name '*.cpp' | sort)
exit $status
