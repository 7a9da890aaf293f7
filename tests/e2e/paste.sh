#!/usr/bin/env bash
# End to end in tmux: a bracketed paste whose end marker never comes ends
# after a second without input; the pasted text stays on the form and the
# keys after it are keys again (F1 opens the Help menu, Esc closes it, a
# letter is typed).
set -euo pipefail
BIN=${1:?usage: paste.sh path/to/cobalt-k}
SOCK="cbk-paste-$$"
. "$(dirname "$0")/lib.sh"
cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 "cd '$WORK' && env ASAN_OPTIONS=detect_leaks=0 '$BIN'; sleep 60"
wait_row 25 "Row:1"
printf '\033[200~abc' > "$WORK/paste"
tm load-buffer "$WORK/paste"
tm paste-buffer -t e2e
# The editor puts a paste on the form once it has ended.
wait_row 3 "abc"
keys F1
wait_screen "Start here: the basics"
keys Escape
for _ in $(seq 50); do
  [[ "$(tm capture-pane -p -t e2e)" != *"Start here"* ]] && break
  sleep 0.1
done
[[ "$(tm capture-pane -p -t e2e)" != *"Start here"* ]] || fail "Esc did not close the Help menu"
keys x
wait_row 3 "xbc"
echo "paste: ok"
