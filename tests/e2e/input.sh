#!/usr/bin/env bash
# End to end in tmux: keys sent in one burst are all processed, a paste of
# several lines lands on consecutive form rows from the cursor column and
# is undone in one step, a dialog field takes a paste's first line, input is
# ignored while the too-small notice shows, and the program sleeps while it
# waits: no wake-ups over a second with a menu, box marking or a dialog open.
set -euo pipefail
BIN=${1:?usage: input.sh path/to/cobalt-k}
SOCK="cbk-input-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN'; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
wait_row 25 "Row:1│60 Col:1│80"
shell=$(tm list-panes -t e2e -F '#{pane_pid}')
pid=""
for _ in $(seq 50); do
  pid=$(pgrep -P "$shell" -x cobalt-k || true)
  [[ -n "$pid" ]] && break
  sleep 0.1
done
[[ -n "$pid" ]] || fail "no cobalt-k process under the pane"

# Voluntary context switches of the program's main thread: each wake-up
# from a blocking wait counts one.
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
# No wake-ups over one second in the state the screen shows now.
sleeps() {
  sleep 0.5  # let the screen settle
  local before after
  before=$(switches)
  sleep 1
  after=$(switches)
  [[ "$after" == "$before" ]] || fail "$1: $((after - before)) wake-ups in a second while waiting"
}

sleeps "the editor"

# One write holding a whole line and Enter: text entry gets every key.
tm send-keys -t e2e -l $'Hello world\r'
wait_row 3 "Hello world"
# Cursor keys, letters and Enter in one burst.
tm send-keys -t e2e Down Down a b c Enter
wait_row 5 "abc"
wait_row 25 "Row:3│60 Col:1│80"

# A paste of three lines from row 7, column 5.
printf 'first\nsecond\nthird' > "$WORK/paste.txt"
tm load-buffer "$WORK/paste.txt"
keys Down Down Down Down Right Right Right Right
wait_row 25 "Row:7│60 Col:5│80"
tm paste-buffer -p -t e2e
# Form rows 7..9 are screen rows 9..11.
wait_row 11 "    third"
[[ "$(row 9)" == "    first" ]] || fail "first pasted line: '$(row 9)'"
[[ "$(row 10)" == "    second" ]] || fail "second pasted line: '$(row 10)'"
wait_row 25 "Row:7│60 Col:5│80"
keys M-u
for r in 9 10 11; do
  for _ in $(seq 50); do [[ -z "$(row $r)" ]] && break; sleep 0.1; done
  [[ -z "$(row $r)" ]] || fail "undo left row $r: '$(row $r)'"
done

# Menus, box marking and a dialog wait without waking up.
keys /
wait_screen "Save form"
sleeps "an open menu"
keys Escape
keys M-b
wait_screen "Row:7│60 Col:5│80"
sleeps "box marking"
keys Escape
keys F2
wait_screen "Save to which path?"
sleeps "the save dialog"

# The dialog's path field takes the first line of a paste only.
tm send-keys -t e2e C-Home
tm paste-buffer -p -t e2e
wait_screen "│first"
[[ "$(tm capture-pane -p -t e2e)" != *second* ]] || fail "the field took more than the first line"
keys Escape
wait_row 25 "Row:7│60 Col:5│80"

# While the window is too small, keys are not acted on.
tm resize-window -t e2e -x 70 -y 20
wait_screen "Please make this window"
tm send-keys -t e2e -l $'zzz\r'
sleep 0.5
tm resize-window -t e2e -x 80 -y 25
wait_row 25 "Row:7│60 Col:5│80"
sleep 0.3
[[ "$(tm capture-pane -p -t e2e)" != *zzz* ]] || fail "keys typed under the notice were acted on"

keys Escape
wait_screen "Would you like to do it now?"
keys Tab Enter
wait_screen "Exit to the shell"
keys Enter
for _ in $(seq 100); do [[ -f "$WORK/status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/status" 2>/dev/null)" == "EXIT=0" ]] || fail "exit status: $(cat "$WORK/status" 2>/dev/null)"
echo "PASS"
