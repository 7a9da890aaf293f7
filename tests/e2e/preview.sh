#!/usr/bin/env bash
# End to end in tmux: Alt-P shows the preview picture in block characters
# with the save line at the bottom, keeps showing it when the terminal is
# resized, writes the PNG file on F10, and Esc puts the editor screen back;
# on the Linux console the picture uses only the blocks its font has.
set -euo pipefail
BIN=${1:?usage: preview.sh path/to/cobalt-k}
SOCK="cbk-preview-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 COBALT_GRAPHICS=symbols '$BIN'; sleep 60"
wait_row 25 "Row:1│60 Col:1│80"

tm send-keys -t e2e M-p
wait_row 25 "<F10> = Save as PNG file"
[[ "$(row 1)" != *"File   Draw"* ]] || fail "the menu bar is still shown over the picture"

# A resize shows the picture again at the new size, not the text screen.
tm resize-window -t e2e -x 100 -y 30
wait_row 30 "<F10> = Save as PNG file"
sleep 0.5
[[ "$(row 1)" != *"File   Draw"* ]] || fail "the text screen was drawn over the picture on a resize"
[[ "$(row 30)" == *"<F10> = Save as PNG file"* ]] || fail "the save line went on a resize"

tm send-keys -t e2e F10
wait_row 30 "Picture written to $WORK/NONAME-preview.png"
[[ "$(head -c 8 "$WORK/NONAME-preview.png" | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] ||
  fail "NONAME-preview.png is not a PNG file"

tm send-keys -t e2e Escape
wait_row 1 "File   Draw"
wait_row 25 "Row:1│60 Col:1│80"

new_server linux
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 COBALT_GRAPHICS=symbols TERM=linux '$BIN'; sleep 60"
wait_row 25 "Row:1│60 Col:1│80"
tm send-keys -t e2e M-p
wait_row 25 "<F10> = Save as PNG file"
picture=$(tm capture-pane -p -t e2e | sed -n 1,24p | tr -d ' \n▀▄▌▐█')
[[ -z "$picture" ]] || fail "characters the Linux console font lacks: '$picture'"
echo "PASS"
