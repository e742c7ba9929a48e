"""Whole processes timed in turn: a warm-up each, then ROUNDS rounds in a
rotating order, so that a machine busy with other work weighs on each
alike. The benchmark scripts import it (PYTHONPATH=bench)."""
import os
import statistics
import subprocess
import sys
import time


def timed_rounds(commands, names, rounds):
    """Wall and CPU milliseconds (user and system, from the kernel's account
    of the child) and peak resident MB, a list of each for every command."""
    wall, cpu, peak = ([[] for _ in commands] for _ in range(3))

    def run(k):
        start = time.perf_counter()
        child = subprocess.Popen(commands[k], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall[k].append((time.perf_counter() - start) * 1e3)
        if status != 0:
            sys.exit(f"{names[k]} failed")
        cpu[k].append((usage.ru_utime + usage.ru_stime) * 1e3)
        peak[k].append(usage.ru_maxrss / 1024)

    for k in range(len(commands)):
        run(k)
    for lists in (wall, cpu, peak):
        for values in lists:
            values.clear()
    for r in range(rounds):
        for i in range(len(commands)):
            run((r + i) % len(commands))
    return wall, cpu, peak


def medians(lists):
    return [statistics.median(values) for values in lists]
