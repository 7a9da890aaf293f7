"""The first frame of a full-screen program, as bench/startup_bench.py and
bench/pty_bench.py both measure it: the program starts in a fresh 80 x 25
pseudo-terminal that answers its start-up queries as a terminal does
(bench/terminal_answers.py), and the frame is every byte it writes until
it falls silent for QUIET seconds. The time runs from just before the pty
is made to the last of those bytes (the silence is not counted); the peak
resident memory is VmHWM of /proc/PID/status once the program is silent.

The programs are started in rounds, each round starting every program once
(in an order that turns from round to round), so that a change of load on
a shared machine moves all figures alike instead of the ratios between
them."""
import os
import shutil
import signal
import statistics
import time

from pty_io import reads, spawn
from terminal_answers import Answerer

QUIET = 0.03


def start_rows(build, text):
    """The starts both benchmarks measure, (name, argv) pairs, in a folder
    holding BENCH.CKF (bench/make_bench_form); nano opens the file `text`."""
    rows = [("cobalt-k, new form", [os.path.join(build, "cobalt-k")]),
            ("cobalt-k BENCH.CKF", [os.path.join(build, "cobalt-k"), "BENCH.CKF"]),
            ("minimal C++ frame", [os.path.join(build, "bench", "min_frame")])]
    if shutil.which("nano"):
        rows.append(("nano -I", ["nano", "-I", text]))
    return rows


def start_once(argv, cwd, env=None, answer=True, libraries=None):
    """(ms to the end of the first frame or None, peak RSS in MB or None,
    bytes of the frame) of one start; the names of the shared libraries
    mapped once the frame is out are added to the set `libraries` if given."""
    answerer = Answerer() if answer else None
    start = time.perf_counter()
    pid, fd = spawn(argv, cwd, env)
    size, last = 0, None
    for piece in reads(fd, answerer, QUIET, start + 10):
        if piece is None:
            if last is not None:
                break
            continue
        size += len(piece[0])
        last = piece[1]
    peak = None
    try:
        if libraries is not None:
            with open("/proc/%d/maps" % pid) as f:
                libraries.update(os.path.basename(line.split()[-1]) for line in f
                                 if ".so" in line.split()[-1])
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1]) / 1024.0
    except OSError:
        pass
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    return (last - start) * 1000.0 if last else None, peak, size


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def measure_starts(rows, runs, cwd, env=None, answer=True):
    """{name: (median ms, median peak MB, median frame bytes)} of `runs`
    rounds over `rows` ((name, argv) pairs)."""
    seen = {name: ([], [], []) for name, _ in rows}
    for i in range(runs):
        turn = i % len(rows)
        for name, argv in rows[turn:] + rows[:turn]:
            for into, value in zip(seen[name], start_once(argv, cwd, env, answer)):
                into.append(value)
    return {name: tuple(median(v) for v in values) for name, values in seen.items()}
