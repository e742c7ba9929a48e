"""The private CUPS scheduler of the printing tests, and the steps they
share: a cupsd in the foreground, its configuration and spool in the
test's directory, listening only on a Unix socket there, its queues'
device a capture backend that keeps each job whole with its title, its
document format and its options.

The scheduler runs as whoever runs the test: as root it keeps its default
accounts, run by anyone else its configuration names that user and group,
so no privilege is needed. It never meets the machine's own scheduler.

Queues: "capture" (raw, the server's default destination), "stopped" and
"rejecting" (raw, cannot take a job), and "office", made like an office
printer that takes PDF: its PPD's only filter takes application/pdf as it
is, so the scheduler lists application/pdf among its formats and hands the
document to the capture backend unchanged."""

import ctypes
import grp
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
import harness as h  # noqa: E402

MAIN_SCREEN = "F9  RETURN to MAIN MENU"
QUESTION = "ENTER  (1)SCREEN  (2)PRINTER"
SYSTEM_SERVER_BIN = Path("/usr/lib/cups")

# Writes each job into its own file, complete before it gets its name, so
# the test sees a job only once it has been printed whole.
CAPTURE_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Test capture"'
  exit 0
fi
dir=${DEVICE_URI#capture:}
if [ -n "$6" ]; then exec <"$6"; fi
cat >"$dir/.job-$1" || exit 1
printf '%s' "$3" >"$dir/.title-$1" || exit 1
printf '%s' "$CONTENT_TYPE" >"$dir/.format-$1" || exit 1
printf '%s' "$5" >"$dir/.options-$1" || exit 1
mv "$dir/.title-$1" "$dir/job-$1.title" && mv "$dir/.format-$1" "$dir/job-$1.format" &&
  mv "$dir/.options-$1" "$dir/job-$1.options" && mv "$dir/.job-$1" "$dir/job-$1.bin"
"""

# An office printer that takes PDF as it is, on Letter by default.
OFFICE_PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Test"
*Product: "(Office)"
*ModelName: "Test Office Printer"
*ShortNickName: "Test Office Printer"
*NickName: "Test Office Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize A4/A4: ""
*PageSize Letter/US Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/US Letter: "18 36 594 756"
*DefaultPaperDimension: Letter
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
"""


def _die_with_the_test():
    # Should the test itself be killed, the scheduler goes with it.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _accounts():
    """The accounts lines of cups-files.conf. Root may not be the scheduler's
    User, so as root it keeps its default; anyone else can run programs only
    as themselves, and is the administrator of a scheduler of their own."""
    if os.geteuid() == 0:
        return "SystemGroup root\n"
    uid, gid = os.geteuid(), os.getegid()
    try:
        user = pwd.getpwuid(uid).pw_name
    except KeyError:
        user = str(uid)
    lines = "User %s\n" % user
    try:
        group = grp.getgrgid(gid).gr_name
        lines += "Group %s\nSystemGroup %s\n" % (group, group)
    except KeyError:
        # SystemGroup takes only names; the default list serves.
        lines += "Group %d\n" % gid
    return lines


class Scheduler:
    """A private cupsd; stopped by its pid when the `with` ends, whatever
    happens inside it."""

    def __init__(self, root):
        self.root = Path(root)
        self.socket = self.root / "cups.sock"
        self.captured = self.root / "captured"
        self.process = None

    def __enter__(self):
        cupsd = shutil.which("cupsd", path="/usr/sbin:/usr/bin:/sbin:/bin")
        if cupsd is None or not SYSTEM_SERVER_BIN.is_dir():
            raise AssertionError("cupsd cannot be started: the cups package is not installed "
                                 "(scripts/install-packages.sh installs it)")
        self._configure()
        log = open(self.root / "cupsd.out", "wb")
        self.process = subprocess.Popen(
            [cupsd, "-f", "-c", str(self.root / "etc" / "cupsd.conf"),
             "-s", str(self.root / "etc" / "cups-files.conf")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
            env={"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "LANG": "C"},
            preexec_fn=_die_with_the_test)
        log.close()
        try:
            self._wait_ready()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _configure(self):
        r = self.root
        for d in ("etc", "bin/backend", "spool/tmp", "cache", "state", "log", "captured"):
            (r / d).mkdir(parents=True, exist_ok=True)
        # The system's filters, daemons (cups-exec starts every backend) and
        # the rest, beside a backend folder of our own.
        for entry in SYSTEM_SERVER_BIN.iterdir():
            if entry.name != "backend":
                (r / "bin" / entry.name).symlink_to(entry)
        backend = r / "bin" / "backend" / "capture"
        backend.write_text(CAPTURE_BACKEND)
        # Closed to others, as the scheduler wants its programs: started by
        # root, it runs this backend as root, which may write into the
        # test's root-only directory; started by a user, it runs every
        # program as that user.
        backend.chmod(0o700)
        (r / "etc" / "cups-files.conf").write_text(
            "ServerRoot {r}/etc\nServerBin {r}/bin\nRequestRoot {r}/spool\n"
            "TempDir {r}/spool/tmp\nCacheDir {r}/cache\nStateDir {r}/state\n"
            "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n"
            "AccessLog {r}/log/access_log\nErrorLog {r}/log/error_log\n"
            "PageLog {r}/log/page_log\nPrintcap {r}/printcap\n"
            "{accounts}Sandboxing relaxed\n".format(r=r, accounts=_accounts()))
        (r / "etc" / "cupsd.conf").write_text(
            "Listen {sock}\nLogLevel debug\nBrowsing No\nWebInterface No\n"
            "DefaultAuthType None\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
            .format(sock=self.socket))
        # "capture" is also the server's default destination, for "cups:".
        uri = "capture:%s" % self.captured
        (r / "etc" / "printers.conf").write_text(
            "<DefaultPrinter capture>\nDeviceURI {uri}\nState Idle\nAccepting Yes\n"
            "</DefaultPrinter>\n"
            "<Printer stopped>\nDeviceURI {uri}\nState Stopped\nAccepting Yes\n</Printer>\n"
            "<Printer rejecting>\nDeviceURI {uri}\nState Idle\nAccepting No\n</Printer>\n"
            "<Printer office>\nDeviceURI {uri}\nState Idle\nAccepting Yes\n</Printer>\n"
            .format(uri=uri))
        (r / "etc" / "ppd").mkdir(exist_ok=True)
        (r / "etc" / "ppd" / "office.ppd").write_text(OFFICE_PPD)

    def _wait_ready(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("cupsd ended at once (status %s):\n%s" %
                                     (self.process.returncode, self.log_tail()))
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.connect(str(self.socket))
                return
            except OSError:
                time.sleep(0.05)
        raise AssertionError("cupsd did not listen on %s within %d s:\n%s" %
                             (self.socket, timeout, self.log_tail()))

    def log_tail(self, lines=40):
        text = ""
        for name in ("cupsd.out", "log/error_log"):
            path = self.root / name
            if path.exists():
                text += "--- %s\n" % name
                text += "\n".join(path.read_text(errors="replace").splitlines()[-lines:]) + "\n"
        return text

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def jobs(self):
        """Job id -> (bytes, title) of every job printed so far."""
        found = {}
        for path in self.captured.glob("job-*.bin"):
            number = int(path.stem.split("-")[1])
            title = (self.captured / ("job-%d.title" % number)).read_text(errors="replace")
            found[number] = (path.read_bytes(), title)
        return found

    def job_attributes(self, number):
        """The document format and the options the backend was given."""
        read = lambda ext: (self.captured / ("job-%d.%s" % (number, ext))).read_text(
            errors="replace")
        return read("format"), read("options")

    def wait_for_jobs(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            jobs = self.jobs()
            if len(jobs) >= count:
                return jobs
            time.sleep(0.05)
        raise AssertionError("%d job(s) printed, %d expected, within %d s:\n%s" %
                             (len(self.jobs()), count, timeout, self.log_tail()))


DATE = re.compile(rb"Date Produced: (\d\d-\d\d-\d{4})")


def without_date(data):
    """The listing with its date blanked, so two listings on either side of
    a midnight still compare."""
    return DATE.sub(b"Date Produced: MM-DD-YYYY", data)


def start(box, term, state, env=None):
    path = box.write_state(state)
    term.start([box.program("vestrope"), str(path)], cwd=box.suite, env=env)
    term.wait_for(MAIN_SCREEN)


def state_for(destination, devices):
    state = h.default_state()
    state["fileNames"][0] = destination.ljust(14)
    state["devices"] = devices
    return state


def list_to_printer(term, device):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("2")
    screen = term.wait_for("END of REPORT...", row=25, column=32, timeout=20)
    assert screen.contains(MAIN_SCREEN), screen.dump()
    term.press("Enter")
    term.wait_until(h.status_blank, "the listing on %s to end" % device)


def refused(term, device):
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("2")
    term.wait_for("Unable to open file %s" % device, row=25, column=26, timeout=20)
    term.press("Enter")
    term.wait_for(QUESTION, row=25, column=26)
    term.press("Escape")
    term.wait_until(h.status_blank, "the listing to be given up")
    assert term.alive()


def pause_after_first_lines(term):
    """F5, 2 with a key typed ahead: the listing pauses after its first line."""
    term.press("F5")
    term.wait_for(QUESTION, row=25, column=26)
    term.type("2x")
    term.wait_for("Waiting...", row=25, column=35, timeout=20)


