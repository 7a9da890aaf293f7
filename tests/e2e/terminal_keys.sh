#!/usr/bin/env bash
# End to end: the terminal backend inside tmux decodes keys and mouse
# reports, follows resizes, shows the small-window notice, and gives the
# terminal back (main screen, modes, tty settings) on every way out; and the
# program itself gives the terminal back when it is terminated.
# $1 is the cobalt-k binary; the test driver is built beside it.
set -u
DRIVER="$(cd "$(dirname "$1")" && pwd)/terminal-keys-driver"
[ -x "$DRIVER" ] || { echo "FAIL: test driver not found at $DRIVER"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

WORK=$(mktemp -d)
SOCKET="cobalt-term-keys-$$"
T=(tmux -L "$SOCKET" -f /dev/null)
cleanup() { "${T[@]}" kill-server 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT

cat >"$WORK/stty-check.sh" <<'SH'
if stty -a | tr ' ;' '\n\n' | grep -qE '^-(icanon|echo|isig|opost|icrnl|ixon)$'; then
  echo STTY-RAW
else
  echo STTY-SANE
fi
SH

pane() { "${T[@]}" capture-pane -t t -p; }
fail() { echo "FAIL: $*"; echo "--- pane:"; pane; exit 1; }
# Waits until the pane shows the text (and, given a second text, both on one line).
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do
    pane | grep -F -- "$1" | grep -qF -- "${2:-$1}" && return 0
    sleep 0.05
  done
  return 1
}

count=0
# Sends keys and waits for the driver to show them as the next event.
expect() {
  local want="$1"
  shift
  count=$((count + 1))
  "${T[@]}" send-keys -t t "$@"
  wait_for "event $count: " "$want" || fail "after send-keys $* expected 'event $count: $want'"
}
# Sends raw bytes (printf format) to the program.
expect_bytes() {
  local want="$1"
  # shellcheck disable=SC2046
  expect "$want" -H $(printf "$2" | od -An -tx1)
}

start_driver() {
  count=0
  "${T[@]}" send-keys -t t "clear; ulimit -c 0; echo SHELL-BEFORE; TERM=$1 $DRIVER --pid-file $WORK/pid; echo DRIVER-EXIT=\$?" Enter
  wait_for "Key test driver" || fail "driver did not start"
}

# The driver is gone and the terminal is as before it started.
check_restored() {
  wait_for "DRIVER-EXIT=" || fail "driver did not end ($1)"
  pane | grep -q "SHELL-BEFORE" || fail "shell output not back after $1"
  pane | grep -q "Key test driver" && fail "driver screen left on the main screen after $1"
  local flags
  flags=$("${T[@]}" display -p -t t '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}')
  [ "$flags" = "0 0 0 1" ] || fail "terminal modes not restored after $1: $flags"
  "${T[@]}" send-keys -t t "sh $WORK/stty-check.sh" Enter
  wait_for "STTY-" || fail "stty check did not run"
  pane | grep -q "STTY-SANE" || fail "tty left in raw mode after $1"
}

"${T[@]}" new-session -d -x 100 -y 30 -s t sh
"${T[@]}" set -g escape-time 0
"${T[@]}" set -g window-size manual

# ---- keys through tmux's own key encoding ----------------------------------
start_driver tmux-256color
expect "key ch=97 scan=0 ctrl=0 code=97" a
expect "key ch=65 scan=0 ctrl=0 code=65" A
expect "key ch=130 scan=0 ctrl=0 code=130" -l "é"
expect "key ch=2 scan=0 ctrl=1 code=-5002" C-b
expect "key ch=3 scan=0 ctrl=1 code=-5003" C-c
expect "key ch=19 scan=0 ctrl=1 code=-5019" C-s
expect "key ch=17 scan=0 ctrl=1 code=-5017" C-q
expect "key ch=26 scan=0 ctrl=1 code=-5026" C-z
# Every other Ctrl letter reaches the program in raw mode (none is taken by
# the tty as a signal, flow control or line-editing key).
n=0
for l in a b c d e f g h i j k l m n o p q r s t u v w x y z; do
  n=$((n + 1))
  case $l in h | i | j | m | x) continue ;; esac  # Backspace, Tab, Ctrl-Enter, Enter; Ctrl-X ends
  expect "key ch=$n scan=0 ctrl=1 code=-$((5000 + n))" "C-$l"
done
expect "code=9" Tab
expect "code=13" Enter
expect "key ch=10 scan=0 ctrl=1 code=-5010" C-j
expect "key ch=8 scan=0 ctrl=0 code=8" BSpace
expect "key ch=8 scan=0 ctrl=0 code=8" C-h
expect "key ch=27 scan=0 ctrl=0 code=27" Escape
expect "code=-45" M-x
expect "code=-16" M-q
expect "code=-120" M-1
expect "code=-129" M-0
expect "code=-130" M--
expect "code=-131" M-=
expect "code=-59" F1
expect "code=-62" F4
expect "code=-68" F10
expect "code=-84" S-F1
expect "code=-93" S-F10
expect "code=-5094" C-F1
expect "code=-5102" C-F9
expect "code=-104" M-F1
expect "code=-113" M-F10
expect "code=-15" BTab
expect "code=-71" Home
expect "code=-79" End
expect "code=-72" Up
expect "code=-80" Down
expect "code=-75" Left
expect "code=-77" Right
expect "code=-73" PPage
expect "code=-81" NPage
expect "code=-82" IC
expect "code=-83" DC
expect "code=-5115" C-Left
expect "code=-5116" C-Right
expect "code=-5119" C-Home
expect "code=-5117" C-End
expect "code=-5132" C-PPage
expect "code=-5118" C-NPage
# Mouse reports as the terminal sends them (SGR).
expect_bytes "mouse row=5 col=10 buttons=1" '\033[<0;10;5M'
expect_bytes "mouse row=6 col=12 buttons=1" '\033[<32;12;6M'
expect_bytes "mouse row=6 col=12 buttons=0" '\033[<0;12;6m'
expect_bytes "mouse row=7 col=20 buttons=0" '\033[<35;20;7M'
expect_bytes "mouse row=3 col=4 buttons=2" '\033[<2;4;3M'
# Resizes, and the notice for a window that is too small.
"${T[@]}" resize-window -t t -x 120 -y 40
count=$((count + 1))
wait_for "event $count: " "resize rows=40" || fail "no resize event"
"${T[@]}" resize-window -t t -x 70 -y 20
wait_for "Please make this window at least 80 columns by 25 lines." || fail "no small-window notice"
count=$((count + 1))
"${T[@]}" resize-window -t t -x 100 -y 30
wait_for "Key test driver" || fail "screen not back after the window grew"
wait_for "resize rows=30" || fail "no resize event after growing"
count=$(pane | sed -n 's/^event \([0-9]*\):.*/\1/p' | head -1)
expect "code=97" a
"${T[@]}" send-keys -t t C-x
check_restored "Ctrl-X"
pane | grep -q "DRIVER-EXIT=0" || fail "driver did not end normally"

# ---- an xterm terminfo entry (its key_mouse is the SGR prefix) ------------
start_driver xterm-256color
expect "code=-59" F1
expect "code=-84" S-F1
expect "code=-5094" C-F1
expect "code=-71" Home
expect_bytes "mouse row=5 col=10 buttons=1" '\033[<0;10;5M'
expect_bytes "mouse row=5 col=10 buttons=0" '\033[<0;10;5m'
expect_bytes "key ch=9 scan=0 ctrl=1 code=-5009" '\033[27;5;105~'
expect_bytes "key ch=65 scan=0 ctrl=0 code=65" '\033[27;2;65~'
expect_bytes "key ch=9 scan=0 ctrl=1 code=-5009" '\033[105;5u'
"${T[@]}" send-keys -t t C-x
check_restored "Ctrl-X (xterm)"

# ---- signals -----------------------------------------------------------------
for sig in TERM HUP INT SEGV QUIT; do
  "${T[@]}" send-keys -t t "clear" Enter
  sleep 0.2
  rm -f "$WORK/pid"
  start_driver tmux-256color
  expect "code=97" a
  kill -s "$sig" "$(cat "$WORK/pid")"
  check_restored "SIG$sig"
done

# ---- the program itself: started on the terminal, ended by SIGTERM ----------
PROGRAM="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
"${T[@]}" send-keys -t t "clear; cd $WORK; echo SHELL-BEFORE; sh -c 'echo \$\$ > $WORK/pid; exec $PROGRAM'; echo DRIVER-EXIT=\$?" Enter
for ((i = 0; i < 200; i++)); do
  [ "$("${T[@]}" display -p -t t '#{alternate_on}')" = 1 ] && break
  sleep 0.05
done
[ "$("${T[@]}" display -p -t t '#{alternate_on}')" = 1 ] || fail "the program did not take the terminal"
sleep 0.5
kill -s TERM "$(cat "$WORK/pid")"
check_restored "SIGTERM to the program"

echo "PASS"
