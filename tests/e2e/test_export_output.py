"""vestrope-export's -o file: through a link, refused as ">" would refuse it,
at the longest name, and never a temporary file left by a file-size limit,
an ending signal or memory that runs out."""
import os
import resource
import shutil
import signal
import subprocess
from pathlib import Path

import harness as h
from test_cli import big_database


def run(program, *args, limits=(), **kw):
    def apply():
        for which, value in limits:
            resource.setrlimit(which, (value, value))
    return subprocess.run([str(program)] + [str(a) for a in args], capture_output=True,
                          preexec_fn=apply if limits else None, **kw)


def names(directory):
    return sorted(os.listdir(directory))


def check_targets(export, demo, root):
    out = root / "targets"
    out.mkdir()
    whole = run(export, demo / "SUITE.STA").stdout
    assert whole.startswith(b"1,")

    # A link is followed, and stays a link; nothing is left beside either.
    (out / "sub").mkdir()
    (out / "sub" / "real.txt").write_bytes(b"old")
    os.symlink("sub/real.txt", out / "link.txt")
    r = run(export, "-o", out / "link.txt", demo / "SUITE.STA")
    assert r.returncode == 0, r.stderr
    assert (out / "link.txt").is_symlink()
    assert (out / "sub" / "real.txt").read_bytes() == whole
    assert names(out) == ["link.txt", "sub"] and names(out / "sub") == ["real.txt"]

    # The longest name a file may have.
    longest = out / ("n" * 255)
    longest.write_bytes(b"old")
    r = run(export, "-o", longest, demo / "SUITE.STA")
    assert r.returncode == 0, r.stderr
    assert longest.read_bytes() == whole

    # A file of mode 0444: refused exactly when ">" refuses it (root may
    # write it).
    locked, probe = out / "locked.txt", out / "probe.txt"
    for path in (locked, probe):
        path.write_bytes(b"old")
        path.chmod(0o444)
    shell = subprocess.run(["sh", "-c", 'printf new > "$1"', "sh", str(probe)],
                           capture_output=True)
    r = run(export, "-o", locked, demo / "SUITE.STA")
    if shell.returncode == 0:
        assert r.returncode == 0 and locked.read_bytes() == whole, r.stderr
    else:
        assert r.returncode == 1 and locked.read_bytes() == b"old"
        assert r.stderr == b"vestrope-export: %s: cannot be written (Permission denied)\n" % (
            bytes(locked))
    assert oct(locked.stat().st_mode & 0o777) == oct(0o444)

    # A suite state under another name is kept as the STATEFILE's own is.
    saved = out / "saved.sta"
    shutil.copy(demo / "SUITE.STA", saved)
    before = saved.read_bytes()
    r = run(export, "-d", demo, "-o", saved)
    assert r.returncode == 1, r.stderr
    assert r.stderr == b"vestrope-export: %s: is a suite state file; the export is not written over it\n" % (
        bytes(saved))
    assert saved.read_bytes() == before
    assert not [n for n in names(out) if n.startswith(".")], names(out)


def check_file_size_limit(export, db, root):
    out = root / "limited"
    out.mkdir()
    target = out / "export.jsonl"
    target.write_bytes(b"old\n")
    r = run(export, "-d", db, "-c", "all", "-f", "jsonl", "-o", target,
            limits=[(resource.RLIMIT_FSIZE, 100000)])
    assert r.returncode == 1, (r.returncode, r.stderr)
    assert r.stderr == b"vestrope-export: %s: cannot be written (File too large)\n" % bytes(target)
    assert target.read_bytes() == b"old\n" and names(out) == ["export.jsonl"]


def check_ending_signals(export, db, root):
    out = root / "signalled"
    out.mkdir()
    target = out / "export.jsonl"
    # A CPU-time limit's, a real-time one, and an abort's (a library out
    # of memory) among them.
    for sig in (signal.SIGUSR1, signal.SIGALRM, signal.SIGXCPU, signal.SIGPWR,
                signal.SIGRTMIN + 2, signal.SIGABRT):
        caught = False
        for _ in range(20):
            target.write_bytes(b"old\n")
            p = subprocess.Popen([str(export), "-d", db, "-c", "all", "-f", "jsonl", "-o", target],
                                 stderr=subprocess.DEVNULL)
            temp = None
            while p.poll() is None and temp is None:
                temp = next((e for e in os.scandir(out) if e.name.startswith(".export")), None)
            if temp is not None:
                p.send_signal(sig)
            status = p.wait(timeout=10)
            assert names(out) == ["export.jsonl"], (sig, names(out))
            if status == -sig:
                assert target.read_bytes() == b"old\n"
                caught = True
                break
            assert status == 0, (sig, status)
        assert caught, "the export always ended before %s came" % sig


def check_out_of_memory(export, db, root):
    """Address-space limits from too small to start to large enough: each run
    ends whole, or with the one line and the old file."""
    out = root / "starved"
    out.mkdir()
    target = out / "export.json"
    short = 0
    for megabytes in list(range(4, 17)) + [24, 48]:
        target.write_bytes(b"old\n")
        r = run(export, "-d", db, "-c", "all", "-f", "json", "-o", target,
                limits=[(resource.RLIMIT_AS, megabytes << 20)])
        assert names(out) == ["export.json"], (megabytes, names(out))
        if r.returncode == 127 and b"error while loading shared libraries" in r.stderr:
            continue  # too little to start at all
        if r.returncode == -signal.SIGABRT and r.stderr.startswith(
                b"terminate called without an active exception"):
            # Too little for the C++ runtime's own reserve, made at start,
            # from which it raises an exception when memory is out: it can
            # raise none.
            continue
        if r.returncode == 0:
            assert target.read_bytes().startswith(b"[") and target.stat().st_size > 1000000
            continue
        assert (r.returncode, r.stderr) == (1, b"vestrope-export: not enough memory\n"), (
            megabytes, r.returncode, r.stderr)
        assert target.read_bytes() == b"old\n"
        short += 1
    assert short > 0, "no limit was short of memory"


def main(build_bin):
    with h.Sandbox(build_bin) as box:
        box.copy_programs("vestrope-export", "vestrope-demo")
        export, demodb = box.program("vestrope-export"), box.program("vestrope-demo")
        demo = box.root / "demo"
        assert run(demodb, demo).returncode == 0
        check_targets(export, demo, box.root)
        db = box.root / "big"
        big_database(db)
        check_file_size_limit(export, db, box.root)
        check_ending_signals(export, db, box.root)
        check_out_of_memory(export, db, box.root)


if __name__ == "__main__":
    h.run_test(main)
