#!/usr/bin/python3
"""Times commands side by side: warm-up runs, then rounds that run every command once in turn,
so that a change in the machine's load touches all of them alike. Prints for each command the
median wall time with its quartiles and the median CPU time (user + system, all threads), then
the ratios asked for with --ratio.

Usage: alternate.py [--rounds N] [--warmup N] [--ratio SLOW FAST GOAL]... [--cpu-ratio A B MOST]...
                    NAME=COMMAND...
A COMMAND is split as the shell splits words; it is started directly, without a shell, so that
the times are the command's own. A ratio is met when median(SLOW) / median(FAST) >= GOAL; a CPU
ratio when cpu(A) / cpu(B) <= MOST. The exit status is 1 when a command fails, else 0: missed
goals are reported, not failed, as a loaded machine misses them for reasons of its own.
"""
import argparse
import os
import shlex
import statistics
import sys
import time


def run_once(argv):
    """Wall seconds and CPU seconds of one run; the run's output goes to /dev/null."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"alternate.py: {shlex.join(argv)} failed ({status})")
    return wall, usage.ru_utime + usage.ru_stime


def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--ratio", nargs=3, action="append", default=[],
                        metavar=("SLOW", "FAST", "GOAL"))
    parser.add_argument("--cpu-ratio", nargs=3, action="append", default=[],
                        metavar=("A", "B", "MOST"))
    parser.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()

    commands = []
    for text in args.commands:
        name, _, command = text.partition("=")
        commands.append((name, shlex.split(command)))
    for _ in range(args.warmup):
        for _, argv in commands:
            run_once(argv)
    walls = {name: [] for name, _ in commands}
    cpus = {name: [] for name, _ in commands}
    for _ in range(args.rounds):
        for name, argv in commands:
            wall, cpu = run_once(argv)
            walls[name].append(wall)
            cpus[name].append(cpu)

    load = os.getloadavg()
    print(f"{args.rounds} alternating rounds after {args.warmup} warm-ups; "
          f"load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} on {os.cpu_count()} cores")
    width = max(len(name) for name, _ in commands)
    for name, _ in commands:
        low, high = quartiles(walls[name])
        print(f"  {name:<{width}}  wall {statistics.median(walls[name]) * 1000:9.2f} ms "
              f"(quartiles {low * 1000:.2f} to {high * 1000:.2f})  "
              f"cpu {statistics.median(cpus[name]) * 1000:9.2f} ms")
    for slow, fast, goal in args.ratio:
        ratio = statistics.median(walls[slow]) / statistics.median(walls[fast])
        verdict = "met" if ratio >= float(goal) else "MISSED"
        # Two decimals below 10x, so that a ratio of 0.99 does not read as a met 1.0.
        shown = f"{ratio:.2f}" if ratio < 10 else f"{ratio:.1f}"
        print(f"  {slow} / {fast}: {shown}x (goal {goal}x: {verdict})")
    for a, b, most in args.cpu_ratio:
        ratio = statistics.median(cpus[a]) / statistics.median(cpus[b])
        verdict = "met" if ratio <= float(most) else "MISSED"
        print(f"  cpu {a} / cpu {b}: {ratio:.2f}x (at most {most}x: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
