#!/usr/bin/env bash
# End to end in a pseudo-terminal that answers the program's start-up
# question itself: a terminal whose device attributes include sixel (4) gets
# the preview as a sixel picture, one without gets the text preview;
# COBALT_PREVIEW and the PREVIEW line of CB-Screen.cfg override that, the
# variable before the file.
set -euo pipefail
BIN=$(realpath "${1:?usage: preview_choice.sh path/to/cobalt-k}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# run DEVICE-ATTRIBUTES [NAME=VALUE ...]: starts the program, answers its
# device-attributes question, presses Alt-P and prints what it showed:
# "sixel", "text" or "picture" (the picture in block characters).
run() {
  python3 - "$BIN" "$WORK" "$@" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios, time

binary, work, attributes, *assignments = sys.argv[1:]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    for name in ("TMUX", "KITTY_WINDOW_ID", "COBALT_GRAPHICS", "COBALT_PREVIEW", "VTE_VERSION"):
        os.environ.pop(name, None)
    os.environ.update(TERM="xterm-256color", LC_ALL="C.UTF-8", ASAN_OPTIONS="detect_leaks=0")
    for a in assignments:
        name, value = a.split("=", 1)
        os.environ[name] = value
    os.chdir(work)
    os.execv(binary, [binary])

out = b""
def read_for(seconds, until=None):
    global out
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                out += os.read(fd, 65536)
            except OSError:
                return
        if until is not None and until in out:
            return

read_for(10, b"\x1b[c")
os.write(fd, b"\x1b[?" + attributes.encode() + b"c")
read_for(10, "Row:1".encode())
start = len(out)
os.write(fd, b"\x1bp")
read_for(3, b"Rows 1-")
shown = out[start:]
os.kill(pid, 9)
if b"Rows 1-" in shown and "<F1> = Compress".encode() in shown:
    print("text")
elif b"\x1bP" in shown and b"<F10> = Save as PNG file" in shown:
    print("sixel")
elif b"<F10> = Save as PNG file" in shown:
    print("picture")
else:
    print("nothing: " + repr(shown[-300:]))
EOF
}

expect() {
  local want=$1
  shift
  local got
  got=$(run "$@")
  [[ "$got" == "$want" ]] || { echo "FAIL: $* showed $got, not $want"; exit 1; }
}

expect sixel "62;4;22"
expect text "62;22"
expect text "62;4;22" COBALT_PREVIEW=text
expect picture "62;22" COBALT_PREVIEW=graphics
printf 'PREVIEW=text\n' > "$WORK/CB-Screen.cfg"
expect text "62;4;22"
expect sixel "62;4;22" COBALT_PREVIEW=graphics
echo "PASS"
