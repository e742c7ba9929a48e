"""vestrope-labels on the demo database as a user runs it: a sheet of
labels printed through a real CUPS scheduler (the harness's private one)
arrives as one PDF job of application/pdf with the sheet's paper as its
media; a queue that cannot take it is a message and status 1; standard
output takes the PDF, and a closed one is refused. Needs root, for the
scheduler."""

import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import harness as h  # noqa: E402


def labels(box, env, *args):
    return subprocess.run([box.program("vestrope-labels"), *args], cwd=box.suite, env=env,
                          capture_output=True, timeout=h.DEFAULT_TIMEOUT)


def pdf_text(data):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(data)
        f.flush()
        return subprocess.run(["pdftotext", "-enc", "UTF-8", f.name, "-"], check=True,
                              capture_output=True, text=True).stdout


def main(build_bin):
    with h.Sandbox(build_bin) as box, h.Scheduler(box.root / "cups") as cups:
        box.copy_programs("vestrope-labels")
        subprocess.run([str(build_bin / "vestrope-demo"), str(box.suite)], check=True,
                       stdout=subprocess.DEVNULL)
        env = {"CUPS_SERVER": str(cups.socket), "HOME": str(box.root), "PATH": "/usr/bin:/bin",
               "LANG": "C.UTF-8"}

        # The default destination and a named queue, A4 and Letter.
        for args, media in ((["--sheet", "L7160", "--print"], "iso_a4_210x297mm"),
                            (["--sheet", "5160", "--print=capture"], "na_letter_8.5x11in"),
                            (["--envelope", "DL", "--print=capture"], "iso_dl_110x220mm")):
            before = len(cups.jobs())
            run = labels(box, env, *args, "SUITE.STA")
            assert run.returncode == 0 and run.stderr == b"", (args, run)
            jobs = cups.wait_for_jobs(before + 1)
            number = max(jobs)
            data, title = jobs[number]
            assert data.startswith(b"%PDF-"), (args, data[:20])
            assert title == "vestrope-labels", title
            content_type, options = cups.attributes(number)
            assert content_type == "application/pdf", (args, content_type)
            assert "media=%s" % media in options.split(), (args, options)
            assert "Mr. & Mrs. Daniel Okafor" in pdf_text(data), args

        for queue, says in (("nosuch", b"there is no print queue 'nosuch'"),
                            ("stopped", b"print queue 'stopped' is stopped or does not accept"),
                            ("rejecting", b"print queue 'rejecting' is stopped or does not accept")):
            run = labels(box, env, "--print=" + queue, "SUITE.STA")
            assert run.returncode == 1 and says in run.stderr, (queue, run)
        run = labels(box, {**env, "CUPS_SERVER": str(box.root / "none.sock")}, "--print",
                     "SUITE.STA")
        assert run.returncode == 1 and b"the print scheduler cannot be reached" in run.stderr, run

        # Standard output: the PDF whole to a reader; closed at the start,
        # nothing takes its place.
        run = labels(box, env, "-o", "-", "SUITE.STA")
        assert run.returncode == 0 and run.stdout.startswith(b"%PDF-"), run.stderr
        closed = subprocess.run("'%s' -o - SUITE.STA >&-" % box.program("vestrope-labels"),
                                shell=True, cwd=box.suite, env=env, capture_output=True,
                                timeout=h.DEFAULT_TIMEOUT)
        assert closed.returncode == 1, closed
        assert closed.stderr == b"vestrope-labels: standard output is closed\n", closed

if __name__ == "__main__":
    h.run_test(main)
