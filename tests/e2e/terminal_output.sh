#!/usr/bin/env bash
# End to end in tmux: the terminal as the program leaves it. A signal whose
# default action ends the program (SIGUSR1, SIGALRM) restores the terminal
# (main screen, mouse reporting off) and writes the recovery file of a
# changed form; a terminal that cannot place the cursor (TERM=dumb) is
# refused with a message and status 1 before anything is sent; colours,
# blanks and glyphs reach the pane as the screen has them, also with LANG=C
# and --ascii; Ctrl-L repaints the whole screen; the mouse pointer shows
# only while the terminal reports the mouse on the screen of a focused
# window; clicks outside the 80 x N screen are not presses.
set -euo pipefail
BIN=${1:?usage: terminal_output.sh path/to/cobalt-k}
SOCK="cbk-output-$$"
. "$(dirname "$0")/lib.sh"
cd "$WORK"
# A session that keeps the server up while the test's sessions come and go.
tm new-session -d -s keep "sleep 600"

# Starts the program in a fresh pane with the environment and arguments given.
start() {
  tm kill-session -t e2e 2>/dev/null || true
  rm -f "$WORK/status"
  tm new-session -d -s e2e -x 80 -y 25 \
    "cd '$WORK' && env ASAN_OPTIONS=detect_leaks=0 $* ; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
}
# Waits up to 10 s for the program's exit status.
wait_status() {
  for _ in $(seq 100); do
    [ -s "$WORK/status" ] && { cat "$WORK/status"; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}
pane() { tm display -p -t e2e "$1"; }

for sig in USR1 ALRM; do
  start "'$BIN'"
  wait_row 25 "Row:1│60 Col:1│80"
  [ "$(pane '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
  [ "$(pane '#{mouse_any_flag}')" = 1 ] || fail "no mouse reporting"
  keys x
  wait_row 3 "x"
  pid=$(tm display -p -t e2e '#{pane_pid}')
  prog=$(pgrep -P "$pid" -f cobalt-k | head -1)
  [ -n "$prog" ] || fail "program not found"
  kill -s "$sig" "$prog"
  st=$(wait_status)
  signum=$(kill -l "$sig")
  [ "$st" = "EXIT=$((128 + signum))" ] || fail "SIG$sig: $st"
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "SIG$sig left the alternate screen on"
  [ "$(pane '#{mouse_any_flag}')" = 0 ] || fail "SIG$sig left mouse reporting on"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "SIG$sig left the cursor hidden"
  ls "$WORK"/UNTITLED*.CKF >/dev/null 2>&1 || fail "SIG$sig wrote no recovery file"
  rm -f "$WORK"/UNTITLED*.CKF
done

# TERM=dumb: the message, status 1, and nothing else sent to the pane.
start "TERM=dumb '$BIN'"
st=$(wait_status)
[ "$st" = "EXIT=1" ] || fail "TERM=dumb on the pane: $st"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "TERM=dumb got the alternate screen"
screen=$(tm capture-pane -p -t e2e)
[[ "$screen" == *"cobalt-k: this terminal (TERM=dumb) cannot place the cursor"* ]] ||
  fail "TERM=dumb message missing"

# Colours in the pane: the form's blue and the status row's grey as the PC's
# own colours on a terminal with 256.
start "TERM=xterm-256color '$BIN'"
wait_row 25 "Row:1│60 Col:1│80"
shown=$(tm capture-pane -p -e -t e2e)
[[ "$shown" == *"48;5;19m"* ]] || fail "the form is not in the PC's blue"
[[ "$shown" == *"48;5;248m"* ]] || fail "the status row is not in the PC's light grey"
[[ "$shown" != *"[44m"* && "$shown" != *"[47m"* ]] || fail "theme colours used"
# The mouse pointer (the inverted cell, blue becoming brown) shows only once
# the terminal has reported the mouse, goes when the window loses the focus
# and while the mouse is outside the screen.
pointer() { [[ "$(tm capture-pane -p -e -t e2e | sed -n 10p)" == *"48;5;130m"* ]]; }
raw() { tm send-keys -t e2e -H $(printf "$1" | od -An -tx1); sleep 0.3; }
! pointer || fail "pointer before any mouse report"
raw '\033[<35;40;10M'
pointer || fail "no pointer after a mouse report"
raw '\033[O'
! pointer || fail "pointer after the focus went"
raw '\033[I\033[<35;90;10M'
! pointer || fail "pointer while the mouse is outside the screen"
raw '\033[<35;40;10M'
pointer || fail "no pointer when the mouse came back"
raw '\033[<35;40;11M'
# Ctrl-L: everything again, the screen unchanged (tmux keeps the foreground
# a blank was written with, so only text and backgrounds are compared).
backgrounds() { tm capture-pane -p -e -t e2e | grep -o '48;5;[0-9]*m' | sort | uniq -c; }
before=$(tm capture-pane -p -t e2e; backgrounds)
# Something else writes to the terminal: the screen is gone.
printf '\033[0m\033[H\033[2Jspoiled' > "$(pane '#{pane_tty}')"
wait_row 1 "spoiled"
keys C-l
sleep 0.3
[ "$(tm capture-pane -p -t e2e; backgrounds)" = "$before" ] || fail "Ctrl-L did not bring the screen back"

# LANG=C and --ascii: lines from the line-drawing set (tmux keeps them as
# line-drawing characters, which capture-pane -e shows between SO and SI),
# the rest ASCII.
for how in "LANG=C LC_ALL=C '$BIN'" "'$BIN' --ascii"; do
  start "$how"
  wait_row 25 "Row:1"
  status=$(tm capture-pane -p -e -t e2e | sed -n 25p)
  [[ "$status" == *"F9=<"$'\016'"l"$'\017'">"* ]] || fail "$how: the corner sample is not a line-drawing corner: $(printf '%q' "$status")"
  [[ "$(row 25)" == *"F10=<:>"* ]] || fail "$how: the shade sample is not ':': '$(row 25)'"
  [[ "$(row 2)" == "^q"* ]] || fail "$how: title row '$(row 2)'"
  [[ "$(tm capture-pane -p -t e2e)" != *$'\xe2'* ]] || fail "$how: UTF-8 sent"
  keys Escape Enter
  st=$(wait_status)
  [ "$st" = "EXIT=0" ] || fail "$how: $st"
done
# Clicks right of column 80 or below the screen are not presses; the
# terminal backend's own events, shown by the key test driver.
DRIVER="$(dirname "$BIN")/terminal-keys-driver"
tm kill-session -t e2e 2>/dev/null || true
tm new-session -d -s e2e -x 100 -y 30 "'$DRIVER'; sleep 60"
wait_screen "Key test driver"
tm send-keys -t e2e -H $(printf '\033[<0;90;5M' | od -An -tx1)
wait_screen "event 1: mouse row=5 col=80 buttons=0"
tm send-keys -t e2e -H $(printf '\033[<0;90;5m' | od -An -tx1)
wait_screen "event 2: mouse row=5 col=80 buttons=0"
tm send-keys -t e2e -H $(printf '\033[<0;10;28M' | od -An -tx1)
wait_screen "event 3: mouse row=25 col=10 buttons=0"
tm send-keys -t e2e -H $(printf '\033[<0;10;28m' | od -An -tx1)
wait_screen "event 4: mouse row=25 col=10 buttons=0"
tm send-keys -t e2e -H $(printf '\033[<0;10;5M' | od -An -tx1)
wait_screen "event 5: mouse row=5 col=10 buttons=1"
# A press inside that is dragged out stays held until it is released.
tm send-keys -t e2e -H $(printf '\033[<32;95;5M' | od -An -tx1)
wait_screen "event 6: mouse row=5 col=80 buttons=1"
echo "terminal output: ok"
