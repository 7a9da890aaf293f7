#!/usr/bin/env python3
"""Bytes a full-screen program writes to an 80 x 25 terminal, measured in a pty.

    bench/terminal_bytes.py PATH/TO/cobalt-k [--install-peers] [--answer] [--show]

Runs cobalt-k and, for comparison, nano -I, vim and mcedit (those that are
installed; --install-peers installs the missing ones with apt-get first;
--show prints every step's bytes) with
TERM=xterm-256color in an 80 x 25 pseudo-terminal and counts the bytes and the
separate writes (chunks more than 2 ms apart) that follow each of:

  first frame     start-up on an empty file (cobalt-k: an empty form), until
                  the screen is quiet
  first letter    the first letter typed there (vim: in insert mode)
  next letter     the letter after it
  first frame of the text file   start-up on a 100-line text file
  cursor right    one Right key there
  page down       one PgDn there

The pty answers nothing, as a terminal without the queried features may;
with --answer it answers the start-up queries as a terminal that reports
synchronized output does (bench/terminal_answers.py). The figures are the
bytes, not the time.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import pty_io
from terminal_answers import Answerer

QUIET = 0.6      # seconds of silence that end a measurement
CHUNK_GAP = 0.002  # reads further apart than this count as separate writes


def spawn(argv, cwd, answer=False):
    """Starts argv with LANG too set to C.UTF-8 and no TMUX or COLORTERM
    from the caller's terminal; (pid, fd)."""
    pid, fd = pty_io.spawn(argv, cwd, {"LANG": "C.UTF-8", "TMUX": None, "COLORTERM": None})
    ANSWERER.pop(fd, None)
    if answer:
        ANSWERER[fd] = Answerer()
    return pid, fd


ANSWERER = {}  # pty descriptor: its Answerer, when the pty answers queries


def collect(fd, quiet=QUIET):
    """Reads until the program has been silent for `quiet` seconds."""
    data, chunks, last = b"", 0, None
    for piece in pty_io.reads(fd, ANSWERER.get(fd), quiet, float("inf")):
        if piece is None:
            break
        got, now = piece
        if last is None or now - last > CHUNK_GAP:
            chunks += 1
        last = now
        data += got
    return data, chunks


def measure(argv, empty_file, cwd, pre_letter, text_file, show=False):
    """The table row of one program: (bytes, writes) for each step."""
    results = {}

    def step(name, fd, keys, quiet=QUIET):
        if keys:
            os.write(fd, keys)
        out, chunks = collect(fd, quiet)
        results[name] = (len(out), chunks)
        if show:
            print(f"{name}: {out!r}", file=sys.stderr)
        return out

    answer = "--answer" in sys.argv
    pid, fd = spawn(argv + ([empty_file] if empty_file else []), cwd, answer)
    step("first frame", fd, b"", 1.5)
    if pre_letter:
        os.write(fd, pre_letter)
        collect(fd)
    step("first letter", fd, b"a")
    step("next letter", fd, b"b")
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)

    pid, fd = spawn(argv + [text_file], cwd, answer)
    out = step("first frame of the text file", fd, b"", 1.5)
    # A program in application cursor mode gets the keys as xterm sends them then.
    step("cursor right", fd, b"\x1bOC" if b"\x1b[?1h" in out else b"\x1b[C")
    step("page down", fd, b"\x1b[6~")
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(fd)
    return results


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cobalt = os.path.abspath(sys.argv[1])
    if "--install-peers" in sys.argv:
        missing = [p for p, tool in (("nano", "nano"), ("vim", "vim"), ("mc", "mcedit"))
                   if not shutil.which(tool)]
        if missing:
            subprocess.run(["apt-get", "install", "-y", "-qq"] + missing, check=False,
                           stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="terminal-bytes-")
    text = os.path.join(work, "text.txt")
    with open(text, "w") as f:
        for i in range(1, 101):
            f.write(f"Line {i:3}: the quick brown fox jumps over the lazy dog {i * 7 % 100:2}\n")
    empty = os.path.join(work, "new.txt")
    # name, command, the empty file it starts on, keys before the first letter
    programs = [
        ("cobalt-k", [cobalt], None, b""),
        ("nano -I", ["nano", "-I"], empty, b""),
        ("vim", ["vim", "-u", "NONE", "-N", "-i", "NONE"], empty, b"i"),
        ("mcedit", ["mcedit"], empty, b""),
    ]
    table = {}
    for name, argv, empty_file, pre in programs:
        if shutil.which(argv[0]):
            table[name] = measure(argv, empty_file, work, pre, text, "--show" in sys.argv)
    rows = ["first frame", "first letter", "next letter", "first frame of the text file",
            "cursor right", "page down"]
    names = list(table)
    print("| bytes (writes) | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for r in rows:
        cells = []
        for n in names:
            b, c = table[n].get(r, (0, 0))
            cells.append(f"{b} ({c})")
        print(f"| {r} | " + " | ".join(cells) + " |")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
