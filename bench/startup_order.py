#!/usr/bin/env python3
"""Writes buildtools/startup_order.txt, the input sections of the code the
editor runs up to its first frame, which the release build links at the
head of the program's .text (buildtools/startup_order.cmake), so that
starting it faults in a few windows of code instead of windows all over
the program (the kernel maps a file's pages 64 KB around each fault).

It runs the release build's cobalt-k under valgrind's callgrind in an
80 x 25 pseudo-terminal that answers the start-up queries as a terminal does
(bench/terminal_answers.py), once with a new form and once with the
benchmark form, takes the profile when the first frame has been drawn, and
finds the input section of each function run in the symbol tables of the
objects the program is linked from (the program's own library and the
static C++ library). Run it again when start-up changes much; a section the
list names that no longer exists is skipped by the linker, so an old list
only costs memory.

Usage: bench/startup_order.py BUILD_DIR [--output FILE]
Needs valgrind (Debian package valgrind) and binutils' objdump.
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from pty_io import reads, spawn
from terminal_answers import Answerer

QUIET = 1.0  # seconds of silence under valgrind after the frame
FRAME_END = b"\x1b[?25h"  # a frame ends by showing the cursor


def profile_start(argv, cwd, out):
    """Runs argv under callgrind until its first frame is out (the cursor
    shown, then silence); the profile."""
    pid, fd = spawn(["valgrind", "--tool=callgrind", "--demangle=no",
                     "--callgrind-out-file=" + out, *argv], cwd)
    answerer, output = Answerer(), b""
    for piece in reads(fd, answerer, QUIET, time.perf_counter() + 120):
        if piece is None:
            if FRAME_END in output:
                break
            continue
        output += piece[0]
    subprocess.run(["callgrind_control", "-d", str(pid)], capture_output=True, check=False)
    dumps = []
    for _ in range(100):
        dumps = glob.glob(out + ".*")
        if dumps:
            break
        time.sleep(0.1)
    time.sleep(0.5)  # the dump is written whole
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    if FRAME_END not in output or not dumps:
        sys.exit(f"startup_order: no first frame or no profile of {' '.join(argv)}")
    return dumps[0]


def functions_run(profile, program):
    """The names of the functions of `program` that ran in a profile."""
    lines = [line.rstrip("\n") for line in open(profile, errors="replace")]
    # Names are given once, as "(id) name", and may be used as "(id)" before
    # that: they are gathered first.
    names = {"ob": {}, "fn": {}}
    for line in lines:
        m = re.match(r"^c?(ob|fn)=\((\d+)\) (.*)$", line)
        if m:
            names[m.group(1)][m.group(2)] = m.group(3)
    current, run = None, set()
    for line in lines:
        m = re.match(r"^(ob|fn)=\((\d+)\)", line)
        if not m:
            continue
        name = names[m.group(1)].get(m.group(2))
        if m.group(1) == "ob":
            current = name
        elif current == program and name:
            run.add(name)
    return run


def sections_of_symbols(objects):
    """Symbol name -> the names of the text sections that define it."""
    found = {}
    for path in objects:
        out = subprocess.run(["objdump", "-t", path], capture_output=True, text=True).stdout
        for line in out.splitlines():
            m = re.match(r"^[0-9a-f]+ .{7} (\.text\.\S+)\s+[0-9a-f]+ (?:\.hidden )?(\S+)$", line)
            if m:
                found.setdefault(m.group(2), set()).add(m.group(1))
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--output", default=os.path.join(here, "..", "buildtools", "startup_order.txt"))
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    program = os.path.join(build, "cobalt-k")
    for tool in ("valgrind", "callgrind_control", "objdump"):
        if not shutil.which(tool):
            sys.exit(f"startup_order: {tool} is missing")
    work = tempfile.mkdtemp(prefix="cobalt-order-")
    subprocess.check_call([os.path.join(build, "bench", "make_bench_form"),
                           os.path.join(work, "BENCH.CKF")])
    run = set()
    for i, argv in enumerate([[program], [program, "BENCH.CKF"]]):
        run |= functions_run(profile_start(argv, work, os.path.join(work, f"start{i}.out")), program)
    cxx = os.environ.get("CXX", "c++")
    libstdcxx = subprocess.run([cxx, "-print-file-name=libstdc++.a"], capture_output=True,
                               text=True).stdout.strip()
    objects = [os.path.join(build, "libcobalt.a"), libstdcxx,
               *glob.glob(os.path.join(build, "CMakeFiles", "cobalt-k.dir", "**", "*.o"),
                          recursive=True)]
    defined = sections_of_symbols([o for o in objects if os.path.exists(o)])
    sections = sorted({s for f in run for s in defined.get(f, ())})
    shutil.rmtree(work, ignore_errors=True)
    if len(sections) < 50:
        sys.exit(f"startup_order: only {len(sections)} sections found; {a.output} is left as it is")
    with open(a.output, "w") as f:
        f.write("# The input sections of the code cobalt-k runs up to its first frame (a new\n"
                "# form and a form file), linked at the head of its .text so that start-up\n"
                "# faults in few pages. Written by bench/startup_order.py; a section named\n"
                "# here that no longer exists is skipped.\n")
        for s in sections:
            f.write(s + "\n")
    print(f"startup_order: {len(sections)} sections of {len(run)} functions run -> {a.output}")


if __name__ == "__main__":
    main()
