#!/usr/bin/env bash
# End to end in tmux: the window's size. Under the notice of a window that
# is too small, Ctrl-Q and the interrupt key (Ctrl-C) leave, a changed form
# written to its recovery file first, as the notice says; in a window larger
# than the screen, everything outside its 80 columns and its rows keeps the
# terminal's own background, and the status row ends at column 80.
set -euo pipefail
BIN=${1:?usage: window_size.sh path/to/cobalt-k}
SOCK="cbk-size-$$"
. "$(dirname "$0")/lib.sh"
cd "$WORK"
tm new-session -d -s keep "sleep 600"

start() {
  tm kill-session -t e2e 2>/dev/null || true
  rm -f "$WORK/status"
  tm new-session -d -s e2e -x 80 -y 25 \
    "cd '$WORK' && env ASAN_OPTIONS=detect_leaks=0 '$BIN' $* ; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
  wait_row 25 "Row:1"
}
wait_status() {
  for _ in $(seq 100); do
    [ -s "$WORK/status" ] && { cat "$WORK/status"; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}
pane() { tm display -p -t e2e "$1"; }

# A changed form, a window of 70 x 20: the notice names the recovery file,
# Ctrl-Q writes it and leaves the terminal as it was.
start
keys x
wait_row 3 "x"
tm resize-window -t e2e -x 70 -y 20
wait_row 1 "Please make this window at least 80 columns by 25 lines"
wait_row 2 "Ctrl-Q leaves; changes are kept in UNTITLED-RECOVERED.CKF"
keys a Enter F1
[ "$(row 2)" = "Ctrl-Q leaves; changes are kept in UNTITLED-RECOVERED.CKF" ] || fail "keys acted under the notice"
tm send-keys -t e2e C-q
st=$(wait_status)
[ "$st" = "EXIT=130" ] || fail "Ctrl-Q under the notice: $st"
[ -f "$WORK/UNTITLED-RECOVERED.CKF" ] || fail "no recovery file"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
[ "$(pane '#{keypad_flag}')" = 0 ] || fail "keypad transmit is still on"
tm capture-pane -p -J -t e2e | grep -q "UNTITLED-RECOVERED.CKF" || fail "the recovery file is not named on exit"
rm -f "$WORK"/UNTITLED-RECOVERED*.CKF

# An unchanged form, the interrupt key: it leaves, and no recovery file.
start
[ "$(pane '#{keypad_flag}')" = 1 ] || fail "keypad transmit is not on"
tm resize-window -t e2e -x 60 -y 24
wait_row 2 "Ctrl-Q leaves."
tm send-keys -t e2e C-c
st=$(wait_status)
[ "$st" = "EXIT=130" ] || fail "Ctrl-C under the notice: $st"
! ls "$WORK"/UNTITLED-RECOVERED*.CKF >/dev/null 2>&1 || fail "a recovery file for an unchanged form"

# A window of 100 x 40: the background outside the 80 x 25 screen is the
# terminal's own, after the resize and after a repaint (Ctrl-L).
start
tm resize-window -t e2e -x 100 -y 40
wait_row 25 "Row:1"
# The last column of each row whose background is not the terminal's own,
# from tmux's picture of the pane with its colours and trailing blanks
# (SGR state carries on from line to line).
coloured_to() {
  tm capture-pane -e -p -N -t e2e | python3 -c '
import re, sys
bg = False
for n, line in enumerate(sys.stdin.read().split("\n")[:40], 1):
    col, last = 0, 0
    for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
        if part.startswith("\x1b["):
            p = part[2:-1].split(";") if part[2:-1] else ["0"]
            i = 0
            while i < len(p):
                v = int(p[i] or 0)
                if v in (38, 48):
                    if v == 48:
                        bg = True
                    i += 3 if p[i + 1] == "5" else 5
                    continue
                if v == 0 or v == 49:
                    bg = False
                elif 40 <= v <= 47 or 100 <= v <= 107:
                    bg = True
                i += 1
            continue
        for ch in part:
            col += 1
            if bg:
                last = col
    print(n, last)
'
}
check_blank_outside() {
  local out
  out=$(coloured_to)
  while read -r n last; do
    if [ "$n" -le 25 ]; then
      [ "$last" -le 80 ] || fail "$1: row $n coloured to column $last"
    else
      [ "$last" -eq 0 ] || fail "$1: row $n below the screen is coloured (to column $last)"
    fi
  done <<< "$out"
  grep -q "^2 80$" <<< "$out" || fail "$1: the form's rows are not coloured to column 80 ($(grep '^2 ' <<< "$out"))"
  grep -q "^25 80$" <<< "$out" || fail "$1: the status row does not end at column 80 ($(grep '^25 ' <<< "$out"))"
}
check_blank_outside "after the resize"
keys C-l
sleep 0.3
check_blank_outside "after Ctrl-L"
echo "window size: ok"
