#!/usr/bin/env python3
"""Start-up of the editor beside its floor: the time to the first complete
frame and the peak resident memory once it is drawn, for cobalt-k (release
build, a new form and the benchmark form), the minimal C++ program that
draws one frame (bench/min_frame.cpp) and nano, each in a fresh 80 x 25
pseudo-terminal that answers the start-up queries as a terminal does. The
measurement is bench/first_frame.py's, the same as the first-frame row of
bench/pty_bench.py: medians of --runs rounds, each round starting every
program once, and the ratios of the editor's figures to the floors'; last
the shared libraries the editor has mapped once its frame is out (a
library that comes back there, such as the maths library, costs memory).

Usage: bench/startup_bench.py BUILD_DIR [--runs N]
"""
import argparse
import os
import shutil
import subprocess
import tempfile

from first_frame import measure_starts, start_once, start_rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=41)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="cobalt-start-")
    subprocess.check_call([os.path.join(build, "bench", "make_bench_form"),
                           os.path.join(work, "BENCH.CKF")])
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        f.write("a line of text\n")
    rows = start_rows(build, text)
    figures = measure_starts(rows, a.runs, work)
    libraries = set()
    start_once(rows[1][1], work, libraries=libraries)
    shutil.rmtree(work, ignore_errors=True)

    def fmt(value, unit, digits):
        return "-" if value is None else f"{value:.{digits}f} {unit}"

    print(f"medians of {a.runs} rounds, 80 x 25 pty answering the queries")
    print("| | first frame | peak RSS at start | bytes of the frame |")
    print("|---|---|---|---|")
    for name, _ in rows:
        t, m, size = figures[name]
        print(f"| {name} | {fmt(t, 'ms', 2)} | {fmt(m, 'MB', 1)} | {fmt(size, 'B', 0)} |")
    floor_time = figures["minimal C++ frame"][0]
    nano_peak = figures.get("nano -I", (None, None, None))[1]
    for name, _ in rows:
        if not name.startswith("cobalt-k"):
            continue
        t, m, _ = figures[name]
        parts = []
        if t and floor_time:
            parts.append(f"first frame {t / floor_time:.2f} x the minimal frame")
        if m and nano_peak:
            parts.append(f"peak RSS {m / nano_peak:.2f} x nano's")
        print(f"{name}: " + ", ".join(parts))
    print("libraries mapped by cobalt-k at its first frame: " + " ".join(sorted(libraries)))


if __name__ == "__main__":
    main()
