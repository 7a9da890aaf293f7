#!/usr/bin/env bash
# End to end in tmux: a form named on the command line that does not exist
# yet starts the editor with that name on the title row and the notice on
# the bottom line; the first key puts the frame back, F2 saves under the
# name, and leaving gives exit status 0. A refused file never reaches the
# screen: the message stays in the terminal's normal screen.
set -euo pipefail
BIN=${1:?usage: command_line.sh path/to/cobalt-k}
SOCK="cbk-cli-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN' letter; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
wait_row 25 "New form letter.ckf: F2 saves it there."
[[ "$(row 2)" == *"letter.ckf"* ]] || fail "title row: '$(row 2)'"
[[ "$(row 25)" == *"Row:1│60 Col:1│80" ]] || fail "status row: '$(row 25)'"
keys Right
wait_row 25 "F9=<┌>  F10=<░> '/'=Menus"
keys F2
wait_screen "Save which form file?"
keys Enter Enter Enter
for _ in $(seq 50); do [[ -e letter.ckf ]] && break; sleep 0.1; done
[[ "$(head -c 8 letter.ckf)" == "C~K Form" ]] || fail "F2 did not save letter.ckf"
keys Escape Enter
for _ in $(seq 50); do [[ -s status ]] && break; sleep 0.1; done
[[ "$(cat status)" == "EXIT=0" ]] || fail "exit status: $(cat status 2>/dev/null)"
tm kill-session -t e2e

mkdir forms
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN' forms; echo \"EXIT=\$?\"; sleep 60"
wait_screen "EXIT=1"
[[ "$(tm capture-pane -p -t e2e)" == *"cobalt-k: forms: is a directory"* ]] || fail "no message for a directory"
[[ "$(tm capture-pane -p -t e2e)" != *"File   Draw"* ]] || fail "the editor screen was shown"
echo "PASS"
