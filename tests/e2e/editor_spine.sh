#!/usr/bin/env bash
# End to end in tmux: the editor screen at start-up, cursor keys and the
# status row, the F9 sample, mouse clicks and held-button scrolling, the
# screen-line switch of the options (refused on 25 rows, taken on 50), and
# leaving through the exit question.
set -euo pipefail
BIN=${1:?usage: editor_spine.sh path/to/cobalt-k}
SOCK="cbk-spine-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN'; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"

wait_row 25 "Row:1│60 Col:1│80"
status=$(row 25)
[[ "${status:57}" == "Row:1│60 Col:1│80" ]] || fail "status row text at column 58: '${status:57}'"
[[ "${status:29:1}" == "┌" ]] || fail "F9 sample at column 30: '${status:29:1}'"
[[ "${status:38:1}" == "░" ]] || fail "F10 sample at column 39: '${status:38:1}'"
command_line="$(printf '%25s' '')F9=<┌>  F10=<░> '/'=Menus$(printf '%7s' '')Row:1│60 Col:1│80"
[[ "$status" == "$command_line" ]] || fail "status row: '$status'"

menu_bar="  File   Draw   Block   Text/Edit   Math   Fill Out/DB   Options     Help (F1)"
[[ "$(row 1)" == "$menu_bar" ]] || fail "menu bar: '$(row 1)'"
line=$(printf '─%.0s' $(seq 33))
title_row="↑${line}            ${line}↑"
[[ "$(row 2)" == "$title_row" ]] || fail "title row: '$(row 2)'"

keys Down Right Right Right Tab
wait_row 25 "Row:2│60 Col:9│80"
keys End
wait_row 25 "Row:2│60 Col:80│80"
keys PgDn
wait_row 25 "Row:23│60 Col:80│80"

keys F9
wait_row 25 "╔"
status=$(row 25)
[[ "${status:29:1}" == "╔" ]] || fail "F9 sample after F9: '${status:29:1}'"

# Mouse reports as the terminal sends them (SGR): press and release.
press() { tm send-keys -t "$1" -l $'\e[<0;'"$3;$2M"; sleep 0.15; }
release() { tm send-keys -t "$1" -l $'\e[<0;'"$3;$2m"; sleep 0.15; }
click() { press "$@"; release "$@"; }

# A click inside the window moves the cursor there (window from row 22).
click e2e 10 20
wait_row 25 "Row:29│60 Col:20│80"
# Holding the button in column 1 of the scroll row scrolls down to the end.
press e2e 24 1
wait_row 25 "Row:60│60 Col:1│80"
release e2e 24 1
# Holding it on row 2 scrolls up to the first row.
press e2e 2 10
wait_row 25 "Row:1│60 Col:10│80"
release e2e 2 10

# Options, 50 lines: this terminal has 25 rows, so the editor stays on 25
# lines and beeps.
[[ "$(tm display -p -t e2e '#{window_bell_flag}')" == 0 ]] || fail "bell before the options"
keys M-o Enter Enter Enter Down Down Enter Enter Enter Enter
wait_row 25 "Row:1│60 Col:10│80"
[[ "$(tm display -p -t e2e '#{window_bell_flag}')" == 1 ]] || fail "no beep for 50 lines on 25 rows"
[[ "$(row 24)" == "↓←"* ]] || fail "scroll row not on row 24: '$(row 24)'"

keys M-q
for _ in $(seq 100); do
  tm capture-pane -p -t e2e | grep -q "Exit to the shell.  Are you sure?" && break
  sleep 0.1
done
tm capture-pane -p -t e2e | grep -q "Exit to the shell.  Are you sure?" || fail "no exit question"
keys Enter
for _ in $(seq 100); do [[ -s "$WORK/status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/status" 2>/dev/null)" == "EXIT=0" ]] || fail "program did not end with status 0"

# On a terminal of 50 rows the options switch to 50 lines and back.
rm -f "$WORK/status"
tm new-session -d -s big -x 80 -y 50 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN'; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
big_row() { tm capture-pane -p -t big | sed -n "${1}p"; }
wait_big() {
  for _ in $(seq 100); do
    [[ "$(big_row "$1")" == *"$2"* ]] && return 0
    sleep 0.1
  done
  echo "FAIL: row $1 never showed '$2' (is '$(big_row "$1")')"; tm capture-pane -p -t big; exit 1
}
big_keys() { for k in "$@"; do tm send-keys -t big "$k"; sleep 0.15; done; }
wait_big 25 "Row:1│60 Col:1│80"
big_keys M-o Enter Enter Enter Down Down Enter Enter Enter Enter
wait_big 50 "Row:1│60 Col:1│80"
[[ "$(big_row 49)" == "↓←"* ]] || { echo "FAIL: scroll row not on row 49"; exit 1; }
big_keys PgDn
wait_big 50 "Row:60│60 Col:1│80"
big_keys M-o Enter Enter Enter Up Up Enter Enter Enter Enter
wait_big 25 "Row:35│60 Col:1│80"
[[ -z "$(big_row 50)" ]] || { echo "FAIL: row 50 still drawn after going back to 25 lines"; exit 1; }
# A right click asks the exit question.
tm send-keys -t big -l $'\e[<2;10;10M'; sleep 0.15; tm send-keys -t big -l $'\e[<2;10;10m'; sleep 0.3
for _ in $(seq 100); do
  tm capture-pane -p -t big | grep -q "Exit to the shell.  Are you sure?" && break
  sleep 0.1
done
tm capture-pane -p -t big | grep -q "Exit to the shell.  Are you sure?" || { echo "FAIL: no exit question on a right click"; exit 1; }
big_keys Enter
for _ in $(seq 100); do [[ -s "$WORK/status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/status" 2>/dev/null)" == "EXIT=0" ]] || { echo "FAIL: 50-line program did not end with status 0"; exit 1; }
echo "PASS"
