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

# A finished skipped test in Google Test's output, and the reason printed before it.
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$", re.M)
GTEST_REASON = re.compile(r"^[^\n]*: Skipped\n(.*?)\n?\[  SKIPPED \]", re.M | re.S)


def last_line(text):
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


def reason_of(output, fallback):
    found = GTEST_REASON.search(output)
    if found:
        return " ".join(found.group(1).split()) or fallback
    return last_line(output) or fallback


def skips_in(junit_path):
    """(name, reason) of every skip that ctest recorded."""
    for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        if case.get("status") == "disabled":
            yield case.get("name"), "disabled"
            continue
        skipped = case.find("skipped")
        if skipped is not None:
            if case.get("status") == "notrun" and "SKIP" in (skipped.get("message") or ""):
                yield case.get("name"), reason_of(output, skipped.get("message"))
            continue
        for inner in GTEST_SKIPPED.findall(output):
            yield inner, f"skipped inside {case.get('name')}: {reason_of(output, 'no reason')}"


def main(arguments):
    allowed = set(os.environ.get("SURFACES_ALLOWED_SKIPS", "").split())
    in_ci = os.environ.get("CI") == "true"
    with tempfile.TemporaryDirectory(prefix="surfaces-ctest-") as folder:
        junit = os.path.join(folder, "results.xml")
        status = subprocess.call(["ctest", *arguments, "--output-junit", junit])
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
