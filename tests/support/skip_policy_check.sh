#!/usr/bin/env bash
# The suite's runner and skips: a test that skips (Google Test's skip, or a script's exit status
# 77) or is disabled is listed with its reason and passes outside CI; with CI=true it fails the run unless it is
# allowed by name, and a failure stays a failure whatever is allowed. CI and build.sh run the
# suite through the runner only.
set -uo pipefail
usage="usage: skip_policy_check.sh SOURCE_ROOT PROBE"
root=$(realpath "${1:?$usage}")
probe=$(realpath "${2:?$usage}")
runner=$root/scripts/run_tests.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A ctest folder of its own: the probe's two tests as the suite registers them, the probe run
# whole, and a script that skips by its exit status.
write_tests() {
  cat >"$1/CTestTestfile.cmake" <<CMAKE
add_test([=[SkipProbe.Skips]=] "$probe" "--gtest_filter=SkipProbe.Skips")
set_tests_properties([=[SkipProbe.Skips]=] PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test([=[SkipProbe.Passes]=] "$probe" "--gtest_filter=SkipProbe.Passes")
set_tests_properties([=[SkipProbe.Passes]=] PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test([=[Probe.Whole]=] "$probe")
add_test([=[Probe.NoClient]=] sh -c "echo no client here; exit 77")
set_tests_properties([=[Probe.NoClient]=] PROPERTIES SKIP_RETURN_CODE 77)
add_test([=[Probe.Disabled]=] sh -c "exit 0")
set_tests_properties([=[Probe.Disabled]=] PROPERTIES DISABLED TRUE)
$2
CMAKE
}
mkdir -p "$work/skips" "$work/fails"
write_tests "$work/skips" ""
write_tests "$work/fails" 'add_test([=[Probe.Fails]=] sh -c "exit 1")'

# Runs the runner on a folder with CI and the allowed skips as given (empty: unset); checks its
# exit status (0 or 1) and its messages: each line given must be in them, each given after a "!"
# must not.
expect() {
  local what=$1 folder=$2 want=$3 ci=$4 allowed=$5
  shift 5
  local environment=(env -u CI -u SURFACES_ALLOWED_SKIPS)
  [ -n "$ci" ] && environment+=("CI=$ci")
  [ -n "$allowed" ] && environment+=("SURFACES_ALLOWED_SKIPS=$allowed")
  local got=0
  "${environment[@]}" python3 "$runner" --test-dir "$work/$folder" >"$work/out" 2>"$work/err" ||
    got=1
  if [ "$got" != "$want" ]; then
    echo "$what: exit status $got, expected $want" >&2
    status=1
  fi
  for line in "$@"; do
    local absent=0
    [ "${line:0:1}" = "!" ] && absent=1 line=${line:1}
    if grep -qF -- "$line" "$work/err"; then found=1; else found=0; fi
    if [ "$found" = "$absent" ]; then
      echo "$what: line '$line' $([ $absent = 1 ] && echo "present" || echo "missing") in:" >&2
      sed 's/^/  /' "$work/err" >&2
      status=1
    fi
  done
}

expect "outside CI" skips 0 "" "" \
  "skip: SkipProbe.Skips: the probe always skips [skipped]" \
  "skip: Probe.NoClient: no client here [skipped]" \
  "skip: SkipProbe.Skips: skipped inside Probe.Whole: the probe always skips [skipped]" \
  "skip: SkipProbe.SkipsAfterMuchOutput: skipped inside Probe.Whole: the probe skips late" \
  "skip: Probe.Disabled: disabled [skipped]" "!FAILS THE RUN"
expect "CI=false" skips 0 false "" "[skipped]" "!FAILS THE RUN"
expect "in CI" skips 1 true "" \
  "skip: SkipProbe.Skips: the probe always skips [FAILS THE RUN]" \
  "skip: Probe.NoClient: no client here [FAILS THE RUN]" \
  "skip: SkipProbe.Skips: skipped inside Probe.Whole: the probe always skips [FAILS THE RUN]" \
  "skip: Probe.Disabled: disabled [FAILS THE RUN]" \
  "skip: SkipProbe.SkipsAfterMuchOutput: skipped inside Probe.Whole: the probe skips late [FAILS THE RUN]" \
  "5 test(s) skipped in CI without being listed in .ci/run"
expect "in CI, one allowed" skips 1 true "SkipProbe.Skips SkipProbe.SkipsAfterMuchOutput" \
  "skip: SkipProbe.Skips: the probe always skips [allowed]" \
  "skip: Probe.NoClient: no client here [FAILS THE RUN]" \
  "2 test(s) skipped in CI"
expect "in CI, all allowed" skips 0 true $'SkipProbe.Skips\n  Probe.NoClient Probe.Disabled SkipProbe.SkipsAfterMuchOutput OtherTest.NeverRun' \
  "[allowed]" "skip: OtherTest.NeverRun is allowed to skip but ran" "!FAILS THE RUN"
expect "a failure, all skips allowed" fails 1 true \
  "SkipProbe.Skips Probe.NoClient Probe.Disabled SkipProbe.SkipsAfterMuchOutput" \
  "!FAILS THE RUN"
expect "a failure outside CI" fails 1 "" ""

# A ctest of the suite run straight, not through the runner, would let its skips pass.
for script in .ci/run build.sh; do
  if grep -nE '(^|[;&|(]|then|do)[[:space:]]*(exec[[:space:]]+)?ctest[[:space:]]' "$root/$script" >&2; then
    echo "$script runs ctest itself: run the suite through scripts/run_tests.py" >&2
    status=1
  fi
done
exit $status
