#!/usr/bin/env python3
"""Writes buildtools/startup_order.ld, the linker script that puts the code
the editor runs up to its first frame in one place at the front of the
program, so that starting it faults in a few windows of code instead of
windows all over the program (the kernel maps a file's pages 64 KB around
each fault).

It runs the release build's cobalt-k under valgrind's callgrind in an
80 x 25 pseudo-terminal that answers the start-up queries as a terminal does
(bench/terminal_answers.py), once with a new form and once with the
benchmark form, takes the profile when the first frame has been drawn, and
finds the input section of each function run in the symbol tables of the
objects the program is linked from (the program's own library and the
static C++ library). Run it again when start-up changes much; a section the
script names that no longer exists is skipped by the linker, so an old
script only costs memory.

Usage: bench/startup_order.py BUILD_DIR [--output FILE]
Needs valgrind (Debian package valgrind) and binutils' objdump.
"""
import argparse
import fcntl
import glob
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

from terminal_answers import Answerer

QUIET = 1.0  # seconds of silence under valgrind that end the start


def profile_start(argv, cwd, out):
    """Runs argv under callgrind until its first frame is out; the profile."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
        os.execvp("valgrind", ["valgrind", "--tool=callgrind", "--demangle=no",
                               "--callgrind-out-file=" + out, *argv])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    answerer, seen = Answerer(), False
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        r, _, _ = select.select([fd], [], [], QUIET)
        if not r:
            if seen:
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        seen = True
        reply = answerer.replies(data)
        if reply:
            os.write(fd, reply)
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
    if not dumps:
        sys.exit("startup_order: callgrind wrote no profile")
    return dumps[0]


def functions_run(profile, program):
    """The names of the functions of `program` that ran in a profile."""
    objects, functions, current, run = {}, {}, None, set()

    def name(rest, table):
        m = re.match(r"\((\d+)\)(?: (.*))?", rest)
        if m.group(2) is not None:
            table[m.group(1)] = m.group(2)
        return table.get(m.group(1))

    for line in open(profile, errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("ob="):
            current = name(line[3:], objects)
        elif line.startswith("cob="):
            name(line[4:], objects)
        elif line.startswith("fn="):
            f = name(line[3:], functions)
            if current == program:
                run.add(f)
        elif line.startswith("cfn="):
            name(line[4:], functions)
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
    ap.add_argument("--output", default=os.path.join(here, "..", "buildtools", "startup_order.ld"))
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
    with open(a.output, "w") as f:
        f.write("/* The code cobalt-k runs up to its first frame (a new form and a form\n"
                "   file), put before the rest of the program's code so that start-up\n"
                "   faults in few pages. Written by bench/startup_order.py; a section\n"
                "   named here that no longer exists is skipped. */\n")
        f.write("SECTIONS\n{\n  .text.first_frame :\n  {\n")
        for s in sections:
            f.write(f"    *({s})\n")
        f.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"startup_order: {len(sections)} sections of {len(run)} functions run -> {a.output}")


if __name__ == "__main__":
    main()
