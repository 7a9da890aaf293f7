"""A program on a fresh 80 x 25 pseudo-terminal for the pty benchmarks: its
start, and reading what it writes while answering its queries as a
terminal does (bench/terminal_answers.py)."""
import fcntl
import os
import pty
import select
import struct
import termios
import time


def spawn(argv, cwd=None, env=None):
    """Starts argv in `cwd` on a new 80 x 25 pty with TERM=xterm-256color
    and LC_ALL=C.UTF-8; `env` adds to the environment, a value None taking
    the name out; (pid, pty descriptor)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd or ".")
        e = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
        for name, value in (env or {}).items():
            if value is None:
                e.pop(name, None)
            else:
                e[name] = value
        os.execvpe(argv[0], argv, e)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def reads(fd, answerer, quiet, deadline):
    """What the program writes, piece by piece, until the time `deadline`
    (time.perf_counter) or until it closes the pty: (bytes, time of their
    reading) for each piece, the queries in it answered when `answerer` is
    given, and None for each `quiet` seconds that pass without output."""
    while time.perf_counter() < deadline:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            yield None
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return
        if not data:
            return
        now = time.perf_counter()
        reply = answerer.replies(data) if answerer else b""
        if reply:
            os.write(fd, reply)
        yield data, now
