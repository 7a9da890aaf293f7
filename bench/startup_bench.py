#!/usr/bin/env python3
"""Start-up of the editor beside its floor: the time to the first complete
frame and the peak resident memory once it is drawn, for cobalt-k (release
build, empty form and the benchmark form), the minimal C++ program that
draws one frame (bench/min_frame.cpp) and nano, each in a fresh 80 x 25
pseudo-terminal. The terminal here answers the device-attributes query as
a terminal does, so a program that asks it is not kept waiting for an
answer that never comes. A time runs from the start to the last byte
written before 30 ms of silence; the memory is VmHWM of /proc/PID/status
read then. Medians of --runs runs.

Usage: bench/startup_bench.py BUILD_DIR [--runs N]
"""
import argparse
import fcntl
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET = 0.03
DEVICE_ATTRIBUTES_QUERY = b"\x1b[c"
DEVICE_ATTRIBUTES_ANSWER = b"\x1b[?62;22c"


def start_once(argv, cwd, env):
    """(ms to the first frame, peak RSS in MB) of one start."""
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        e = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        e.update(env)
        os.execvpe(argv[0], argv, e)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen, last, answered = bytearray(), None, False
    deadline = start + 10
    while time.perf_counter() < deadline:
        r, _, _ = select.select([fd], [], [], QUIET)
        if not r:
            if last is not None:
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        seen += data
        last = time.perf_counter()
        if not answered and DEVICE_ATTRIBUTES_QUERY in seen:
            os.write(fd, DEVICE_ATTRIBUTES_ANSWER)
            answered = True
    peak = None
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1]) / 1024.0
    except OSError:
        pass
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return (last - start) * 1000.0 if last else None, peak


def measure(argv, runs, cwd, env=None):
    times, peaks = [], []
    for _ in range(runs):
        t, m = start_once(argv, cwd, env or {})
        if t is not None:
            times.append(t)
        if m is not None:
            peaks.append(m)
    return (statistics.median(times) if times else None,
            statistics.median(peaks) if peaks else None)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=21)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="cobalt-start-")
    subprocess.check_call([os.path.join(build, "bench", "make_bench_form"),
                           os.path.join(work, "BENCH.CKF")])
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        f.write("a line of text\n")
    rows = [("cobalt-k, new form", [os.path.join(build, "cobalt-k")]),
            ("cobalt-k BENCH.CKF", [os.path.join(build, "cobalt-k"), "BENCH.CKF"]),
            ("minimal C++ frame", [os.path.join(build, "bench", "min_frame")])]
    if shutil.which("nano"):
        rows.append(("nano -I", ["nano", "-I", text]))
    print("| | first frame | peak RSS at start |")
    print("|---|---|---|")
    for name, argv in rows:
        t, m = measure(argv, a.runs, work)
        print("| %s | %s | %s |" % (name, "-" if t is None else "%.2f ms" % t,
                                    "-" if m is None else "%.1f MB" % m), flush=True)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
