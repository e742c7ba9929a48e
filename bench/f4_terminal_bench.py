#!/usr/bin/env python3
"""F4 in a real terminal (tmux) over the export benchmark's database of
32,767 persons with every option on: the time from the sequence key to
"Export Finished at" on the screen, beside the in-process export time that
export_bench measures. A benchmark, not a test.

    python3 bench/f4_terminal_bench.py build-bench/bin [--runs 5]

Goal: the terminal time at most 1.3 x the in-process time + 20 ms. The
screen is read with `tmux capture-pane` in a tight loop, so the figure
includes up to one capture (a few milliseconds) of its own.
"""

import argparse
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))
import harness as h  # noqa: E402


def in_process_ms(bench_bin):
    out = subprocess.run([str(bench_bin / "export_bench"), "--benchmark_filter=BM_Export"],
                         check=True, capture_output=True, text=True).stdout
    found = re.search(r"export: \d+ persons/s \(([\d.]+) ms\)", out)
    return float(found.group(1)) if found else None


def one_run(term):
    term.press("F4")
    term.wait_for("Export:  1) ALL Records   2) SELECTed Records", row=25, column=18)
    term.press("1")
    term.wait_for("Select:  1)INDEXed Sequence  2)ID # Sequence", row=25, column=19)
    start = time.monotonic()
    term.press("2")
    while True:
        rows = term._tmux("capture-pane", "-p").splitlines()
        if len(rows) >= 25 and "Export Finished at" in rows[24]:
            elapsed = time.monotonic() - start
            break
        if time.monotonic() - start > 60:
            raise RuntimeError("no finish message")
    term.press("Enter")
    term.wait_until(lambda s: "Export Finished" not in s.row(25), "the menu")
    return elapsed * 1e3


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin", type=Path, help="bin directory of a Release build with the benchmarks")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bench_bin = args.bin.resolve()
    with h.Sandbox(bench_bin) as box:
        box.copy_programs("vestrope")
        box.add_recorder("ORBELIN")
        subprocess.run([str(bench_bin / "export_bench"), "--write-database=" + str(box.suite)],
                       check=True)
        path = box.write_state(h.default_state())
        times = []
        with h.Terminal() as term:
            term.start([box.program("vestrope"), str(path)], cwd=box.suite)
            term.wait_for("F9  RETURN to MAIN MENU")
            term.press("F3")
            term.wait_for("Press 1-6 to Toggle EXPORT Option", row=25)
            term.type("1234")
            term.press("Enter")
            term.wait_gone("Press 1-6 to Toggle EXPORT Option")
            for _ in range(args.runs):
                times.append(one_run(term))
        size = (box.suite / "MAILMRG.TXT").stat().st_size
    inside = in_process_ms(bench_bin)
    median = statistics.median(times)
    print(f"export file: {size} bytes")
    print("F4 in tmux, sequence key to finish message: "
          + ", ".join(f"{t:.1f}" for t in times) + f" ms (median {median:.1f} ms)")
    if inside is not None:
        goal = 1.3 * inside + 20
        print(f"in-process export (export_bench): {inside:.2f} ms")
        print(f"goal: at most 1.3 x {inside:.2f} + 20 = {goal:.1f} ms: "
              + ("met" if median <= goal else "not met"))


if __name__ == "__main__":
    main()
