#!/usr/bin/env python3
"""End-to-end timings in an 80 x 25 pseudo-terminal: the first complete
frame, a key press to the last byte of its screen update, quitting, F6 to the
end of the print and Alt-P to the picture, for cobalt-k (release build) and,
where installed, nano and vim beside it, plus a minimal C++ program that
draws one frame (bench/min_frame.cpp). Medians of --runs runs.

A figure is the time from the moment the input is written (or the program
is started) to the last byte the program writes before it falls silent for
30 ms (the silence itself is not counted); quitting is measured to the
program's exit. The pty answers the start-up queries as a terminal does
(bench/terminal_answers.py), so the first frame is the real one. The first
frames are bench/first_frame.py's measurement, the same as
bench/startup_bench.py's: every program started once per round, so that
the figures of one run compare; cobalt-k's is also measured on a pty that
answers nothing.

Usage: bench/pty_bench.py BUILD_DIR [--runs N] [--install-peers]
--install-peers installs nano and vim with apt-get when they are missing
(as root); nothing else is installed.
"""
import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from first_frame import QUIET, measure_starts, start_rows
from pty_io import reads, spawn
from terminal_answers import Answerer


class Session:
    """One program on a fresh pty of 80 x 25."""

    def __init__(self, argv, env=None, cwd=None, answer=True):
        self.answerer = Answerer() if answer else None
        self.start = time.perf_counter()
        self.pid, self.fd = spawn(argv, cwd, env)
        self.output = bytearray()

    def quiet(self, timeout=10.0, first=10.0):
        """Reads until the program is silent for QUIET s; the time of the last
        byte (None when nothing came within `first` s)."""
        last = None
        begin = time.perf_counter()
        for piece in reads(self.fd, self.answerer, QUIET, begin + timeout):
            if piece is None:
                if last is not None or time.perf_counter() - begin >= first:
                    return last
                continue
            self.output += piece[0]
            last = piece[1]
        return last

    def send(self, data):
        t = time.perf_counter()
        os.write(self.fd, data)
        return t

    def wait_exit(self, timeout=10.0):
        """Reads until the program has exited; the time of its exit."""
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return time.perf_counter()
            r, _, _ = select.select([self.fd], [], [], 0.0005)
            if r:
                try:
                    if not os.read(self.fd, 65536):
                        pass
                except OSError:
                    pass
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)


def ms(seconds):
    return seconds * 1000.0


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def key_to_screen(argv, keys, runs, settle_keys=(), **kw):
    s = Session(argv, **kw)
    s.quiet()
    for k in settle_keys:
        s.send(k)
        s.quiet()
    times = []
    for i in range(runs):
        t = s.send(keys[i % len(keys)])
        last = s.quiet()
        times.append(ms(last - t) if last else None)
    s.kill()
    return median(times)


def quit_time(argv, before, final, runs, **kw):
    times = []
    for _ in range(runs):
        s = Session(argv, **kw)
        s.quiet()
        for k in before:
            s.send(k)
            s.quiet()
        t = s.send(final)
        end = s.wait_exit()
        times.append(ms(end - t) if end else None)
        try:
            os.close(s.fd)
        except OSError:
            pass
    return median(times)


def command_time(argv, before, final, after, runs, **kw):
    """The median time from `final` to the last byte of its screen output;
    `before` leads there, `after` leaves again; one session for all runs."""
    s = Session(argv, **kw)
    s.quiet()
    times = []
    for _ in range(runs):
        for k in before:
            s.send(k)
            s.quiet(first=0.2)  # a key may change nothing on the screen
        t = s.send(final)
        last = s.quiet()
        times.append(ms(last - t) if last else None)
        for k in after:
            s.send(k)
            s.quiet(first=0.2)
    s.kill()
    return median(times)


def fmt(value):
    return "-" if value is None else f"{value:.2f} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=21)
    ap.add_argument("--install-peers", action="store_true")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    cobalt = os.path.join(build, "cobalt-k")
    minimal = os.path.join(build, "bench", "min_frame")
    maker = os.path.join(build, "bench", "make_bench_form")
    for p in (cobalt, minimal, maker):
        if not os.access(p, os.X_OK):
            sys.exit(f"pty_bench: {p} is missing; build the release build first")

    if args.install_peers and os.geteuid() == 0:
        missing = [p for p, exe in (("nano", "nano"), ("vim", "vim")) if not shutil.which(exe)]
        if missing:
            subprocess.run(["apt-get", "install", "-y", "-qq", *missing], check=False,
                           env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))

    work = tempfile.mkdtemp(prefix="cobalt-bench-")
    form = os.path.join(work, "BENCH.CKF")
    subprocess.run([maker, form], check=True)
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        for i in range(200):
            f.write(f"line {i} of the peers' file with some text on it\n")
    lpt = os.path.join(work, "lpt1.out")
    env = {"COBALT_LPT1": lpt, "COBALT_GRAPHICS": "symbols", "COBALT_PREVIEW": "graphics"}
    runs = args.runs
    right, left = b"\x1b[C", b"\x1b[D"

    starts = start_rows(build, text)
    vim = ["vim", "-u", "NONE", "-i", "NONE", "-N", text]
    if shutil.which("vim"):
        starts.append(("vim -u NONE", vim))
    frames = {name: figures[0] for name, figures in measure_starts(starts, runs, work).items()}
    cob_start = [("cobalt-k BENCH.CKF", [cobalt, "BENCH.CKF"])]
    unanswered = measure_starts(cob_start, runs, work, answer=False)["cobalt-k BENCH.CKF"][0]

    rows = []
    cob = [cobalt, "BENCH.CKF"]
    rows.append(("cobalt-k", {
        "first frame": frames["cobalt-k BENCH.CKF"],
        "first frame, no answers": unanswered,
        "key to screen (Right)": key_to_screen(cob, [right, left], runs, env=env, cwd=work),
        "quit": quit_time(cob, [b"\x1b"], b"\r", runs, env=env, cwd=work),
        "Alt-P to the picture": command_time(cob, [], b"\x1bp", [b"\x1b"], max(3, runs // 3),
                                             env=env, cwd=work),
    }))
    # F6 for each printer kind: the options dialog with the kind chosen
    # (Up to the first, Down to the kind), the laser's landscape question
    # answered No; to the last byte of the screen put back. The port is a
    # file on disk, then /dev/null (a device that takes the job at once, as
    # the engine's own figure of that name has it).
    up, down = b"\x1b[A", b"\x1b[B"
    for port, where in ((lpt, "file"), ("/dev/null", "/dev/null")):
        port_env = dict(env, COBALT_LPT1=port)
        for kind, name in enumerate(["laser", "Epson LQ", "Epson FX", "as-is", "translated"]):
            before = [b"\x1b[17~", b"\r"] + [up] * 4 + [down] * kind + [b"\r"] * 4
            if kind == 0:
                before += [b"\r", b"\t", b"\t"]
            rows[0][1][f"F6 {name} to {where}, to the screen back"] = command_time(
                cob, before, b"\r", [], max(5, runs // 2), env=port_env, cwd=work)
    rows.append(("minimal C++ frame", {
        "first frame": frames["minimal C++ frame"],
        "quit": quit_time([minimal], [], b"q", runs, cwd=work),
    }))
    if shutil.which("nano"):
        nano = ["nano", "-I", text]
        rows.append(("nano -I", {
            "first frame": frames["nano -I"],
            "key to screen (Right)": key_to_screen(nano, [right, left], runs, cwd=work),
            "quit": quit_time(nano, [], b"\x18", runs, cwd=work),
        }))
    if shutil.which("vim"):
        rows.append(("vim -u NONE", {
            "first frame": frames["vim -u NONE"],
            "key to screen (Right)": key_to_screen(vim, [b"l", b"h"], runs, cwd=work),
            "quit": quit_time(vim, [b":", b"q"], b"\r", runs, cwd=work),
        }))
    shutil.rmtree(work, ignore_errors=True)

    measures = []
    for _, values in rows:
        for k in values:
            if k not in measures:
                measures.append(k)
    print(f"medians of {runs} runs, 80 x 25 pty, quiet gap {QUIET * 1000:.0f} ms")
    print("| | " + " | ".join(name for name, _ in rows) + " |")
    print("|---|" + "---|" * len(rows))
    for m in measures:
        print(f"| {m} | " + " | ".join(fmt(v.get(m)) for _, v in rows) + " |")


if __name__ == "__main__":
    main()
