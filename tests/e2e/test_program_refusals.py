"""vestrope refuses to start, with a one-line reason and exit status 2,
on a state file it cannot take and without a terminal; the state file
is left as it was and nothing is added beside it."""

import json
import subprocess
import sys

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

ENV = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TERM": "tmux-256color"}


def run_without_terminal(box, state_path):
    return subprocess.run([box.program("vestrope"), str(state_path)], cwd=box.suite, env=ENV,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=h.DEFAULT_TIMEOUT)


def refuses_an_invalid_state_file(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        state = box.suite / "bad.sta"
        text = b'{"format": "tarrowmere-suite-state", "version": 1}'
        state.write_bytes(text)
        run = run_without_terminal(box, state)
        assert run.returncode == 2, run
        expected = 'vestrope: %s: "toneFrequency" is missing\n' % state
        assert run.stderr.decode() == expected, run.stderr
        assert state.read_bytes() == text
        assert sorted(p.name for p in box.suite.iterdir()) == ["bad.sta"]


def refuses_to_start_without_a_terminal(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope")
        state = box.write_state(h.default_state(), name="SUITE.STA")
        text = state.read_bytes()
        run = run_without_terminal(box, state)
        assert run.returncode == 2, run
        assert run.stderr.decode() == "vestrope: standard input is not a terminal\n", run.stderr
        assert state.read_bytes() == text
        assert json.loads(text) == h.default_state()
        assert sorted(p.name for p in box.suite.iterdir()) == ["SUITE.STA"]


def main(build_bin):
    refuses_an_invalid_state_file(build_bin)
    refuses_to_start_without_a_terminal(build_bin)


if __name__ == "__main__":
    h.run_test(main)
