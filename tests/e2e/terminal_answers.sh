#!/usr/bin/env bash
# End to end in a pseudo-terminal that answers nothing at first: the first
# frame comes without waiting for the start-up queries' answers; answers
# sent later are used (synchronized output around a frame that changes
# many rows, none around a cursor move; the terminal's own cursor shape put
# back on the way out); the keypad-transmit string goes out at the start and
# its reset at the end.
set -euo pipefail
BIN=${1:?usage: terminal_answers.sh path/to/cobalt-k}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
BIN="$BIN" python3 - <<'PY'
import os, pty, select, struct, fcntl, termios, sys, time

def fail(why, data=b""):
    print("FAIL:", why, repr(data[-400:]))
    sys.exit(1)

pid, fd = pty.fork()
if pid == 0:
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
    for name in ("TMUX", "STY", "COLORTERM", "COBALT_MOUSE"):
        env.pop(name, None)
    os.execve(os.environ["BIN"], [os.environ["BIN"]], env)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def read_until(pattern, limit=10.0):
    """Output up to and with `pattern` (more may follow in the same read)."""
    data = b""
    end = time.monotonic() + limit
    while pattern not in data:
        left = end - time.monotonic()
        if left <= 0:
            fail(f"no {pattern!r}", data)
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                fail(f"the program ended before {pattern!r}", data)
            if not chunk:
                fail(f"the program ended before {pattern!r}", data)
            data += chunk
    return data

def quiet(gap=0.3):
    """Output until the program has been silent for `gap` seconds."""
    data = b""
    while True:
        r, _, _ = select.select([fd], [], [], gap)
        if not r:
            return data
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return data
        if not chunk:
            return data
        data += chunk

start = read_until(b"Row:1")
if b"\x1b[?1h\x1b=" not in start:
    fail("no keypad transmit at the start", start)
if b"\x1b[?2026$p" not in start or b"\x1b[c" not in start:
    fail("the start-up queries were not sent", start)
if b"\x1b[?2026h" in start:
    fail("synchronized output before the terminal reported it", start)
start += quiet()

# The answers arrive late, with a key among them.
os.write(fd, b"\x1b[?2026;2$y\x1bP1$r2 q\x1b\\\x1b[?62;22c")
quiet()
os.write(fd, b"\x1b[C")  # Right: the status row's column and the cursor
right = quiet()
if b"2026" in right or len(right) > 15:
    fail("a cursor move is not bare", right)
os.write(fd, b"\x1bOP")  # F1: the Help menu over many rows
menu = quiet()
if not menu.startswith(b"\x1b[?2026h") or not menu.endswith(b"\x1b[?2026l"):
    fail("the menu frame is not in synchronized output", menu)
os.write(fd, b"\x1b")
quiet()
os.write(fd, b"\x1b")  # the leave question
quiet()
os.write(fd, b"\r")
leave = b""
end = time.monotonic() + 10
while time.monotonic() < end:
    r, _, _ = select.select([fd], [], [], 0.2)
    if r:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        leave += chunk
    elif os.waitpid(pid, os.WNOHANG)[0]:
        break
if b"\x1b[2 q" not in leave:
    fail("the terminal's cursor shape was not put back", leave)
if b"\x1b[?1l\x1b>" not in leave:
    fail("keypad transmit not reset at the end", leave)
if not leave.rstrip(b"\r\n").endswith(b"\x1b[?1049l") and b"\x1b[?1049l" not in leave:
    fail("the alternate screen not left", leave)
print("terminal answers: ok")
PY
