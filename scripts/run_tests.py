#!/usr/bin/env python3
"""Runs ctest with the given arguments, then lists every skipped or disabled test with its
reason. Where CI=true, each of them fails the run unless the test's full name is in
SURFACES_ALLOWED_SKIPS (names separated by blanks or new lines; .ci/run gives each with its
reason).

The verdict is taken from ctest's own record of every test, where skips of every kind end up:
a Google Test skip (ctest matches its "[  SKIPPED ]" line, and would report a test that printed
it as skipped even with a failing exit status), a script's SKIP_RETURN_CODE, a disabled test. A
test binary run whole is searched for the skips of its own tests as well."""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

# A finished skipped test in Google Test's output, and the same with the reason printed before it.
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.M)
GTEST_SKIP_WITH_REASON = re.compile(
    r"^[^\n]*: Skipped\n(.*?)\n?^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.M | re.S)
# Room for a passing test's whole output in ctest's record, where a skip inside it would show.
OUTPUT_KEPT = str(1 << 20)


def gtest_skips(output):
    """(name, reason) of each skipped test in Google Test's output."""
    reasons = {found.group(2): " ".join(found.group(1).split())
               for found in GTEST_SKIP_WITH_REASON.finditer(output)}
    return [(name, reasons.get(name) or "no reason given") for name in GTEST_SKIPPED.findall(output)]


def last_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def skips_in(junit_path):
    """(name, reason) of every skip that ctest recorded."""
    for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if case.get("status") == "disabled":
            yield name, "disabled"
        elif skipped is not None:
            if case.get("status") == "notrun" and "SKIP" in (skipped.get("message") or ""):
                inner = gtest_skips(output)
                yield name, inner[0][1] if inner else last_line(output) or skipped.get("message")
        else:
            for inner, reason in gtest_skips(output):
                yield inner, f"skipped inside {name}: {reason}"


def main(arguments):
    allowed = set(os.environ.get("SURFACES_ALLOWED_SKIPS", "").split())
    in_ci = os.environ.get("CI") == "true"
    with tempfile.TemporaryDirectory(prefix="surfaces-ctest-") as folder:
        junit = os.path.join(folder, "results.xml")
        status = subprocess.call(["ctest", *arguments, "--output-junit", junit,
                                  "--test-output-size-passed", OUTPUT_KEPT])
        if not os.path.exists(junit):
            return status or 1
        skips = list(skips_in(junit))

    refused = [name for name, _ in skips if in_ci and name not in allowed]
    for name, reason in skips:
        verdict = "FAILS THE RUN" if name in refused else "allowed" if name in allowed else "skipped"
        print(f"skip: {name}: {reason} [{verdict}]", file=sys.stderr)
    for name in sorted(allowed - {name for name, _ in skips}):
        print(f"skip: {name} is allowed to skip but ran", file=sys.stderr)
    if refused:
        print(f"{len(refused)} test(s) skipped in CI without being listed in .ci/run: "
              "install what they need, or list them there with the reason", file=sys.stderr)
        return status or 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
