#!/usr/bin/env python3
"""The progress line: shown on standard error when that is a terminal (a real pseudo-terminal
here) and the render takes more than half a second, rewritten in place and cleared at the end,
also when a signal ends the render; nothing at all for a quick render, and nothing when standard
error is a file.

usage: progress_check.py SURFACES_RENDER
"""
import os
import pty
import signal
import subprocess
import sys
import tempfile
import time

tool = sys.argv[1]
# The exact passes over 25 million points: well over a second on a fast machine, whatever the
# engine does.
slow = [tool, "--exact", "--surface", "mandelbrot", "--x=-2,2,0.0008", "--y=-2,2,0.0008",
        "--view=80,190,230,1314.15", "--lines", os.devnull]
quick = [tool, "a", "--lines", os.devnull]


def on_terminal(argv, signal_after_progress=None):
    """Runs argv with standard error on a new pseudo-terminal; returns the time, the exit status
    and everything written to the terminal. With a signal, sends it once the progress line is
    shown."""
    master, slave = pty.openpty()
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=slave)
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other side is gone: the child has ended
            break
        if not chunk:
            break
        seen += chunk
        if signal_after_progress is not None and b"%" in seen:
            child.send_signal(signal_after_progress)
            signal_after_progress = None
    status = child.wait()
    os.close(master)
    return time.monotonic() - start, status, seen.decode("utf-8", "replace")


def fail(message):
    print("progress_check.py: " + message, file=sys.stderr)
    sys.exit(1)


seconds, status, text = on_terminal(slow)
if status != 0:
    fail(f"the slow render ended with status {status}: {text!r}")
if seconds < 0.8:
    fail(f"the slow render took only {seconds:.2f} s; the check needs a longer one")
if "surfaces-render: " not in text or "%" not in text:
    fail(f"no progress line in {seconds:.2f} s: {text!r}")
if not text.endswith("\r\x1b[K"):
    fail(f"the progress line was not cleared at the end: {text[-40:]!r}")
if "\n" in text:
    fail(f"the progress line took more than one line: {text!r}")
updates = text.count("\r") - 1
print(f"slow render: {seconds:.2f} s, {updates} progress updates, cleared at the end")

# Ended by a signal (Ctrl+C, a kill, a hang-up), the render clears its line before it dies.
for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
    seconds, status, text = on_terminal(slow, ending)
    if status != -ending:
        fail(f"the render ended with status {status}, not by {ending.name}: {text[-80:]!r}")
    if not text.endswith("\r\x1b[K"):
        fail(f"after {ending.name} the progress line stayed: {text[-60:]!r}")
print("ended by SIGINT, SIGTERM, SIGHUP, SIGUSR1: the progress line is cleared")

seconds, status, text = on_terminal(quick)
if status != 0 or text:
    fail(f"the quick render ({seconds:.2f} s) wrote {text!r} with status {status}")

with tempfile.TemporaryFile() as err:
    status = subprocess.call(slow, stdin=subprocess.DEVNULL, stderr=err)
    err.seek(0)
    written = err.read()
if status != 0 or written:
    fail(f"with standard error in a file the slow render wrote {written!r}, status {status}")
print("quick render and standard error in a file: nothing written")
