#!/usr/bin/env bash
# End to end in tmux: asked for the picture (COBALT_PREVIEW=graphics), Alt-P
# shows it in block characters with the save line at the bottom, keeps
# showing it when the terminal is resized, writes the PNG file on F10, and
# Esc puts the editor screen back; on the Linux console the picture uses
# only the blocks its font has. Left to choose, tmux (no graphics protocol)
# gets the text preview: the form's cells with bold, underline and italic
# as tmux's own attributes, paging, and the printed page at the screen's
# width in braille dots.
set -euo pipefail
BIN=${1:?usage: preview.sh path/to/cobalt-k}
SOCK="cbk-preview-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 COBALT_GRAPHICS=symbols COBALT_PREVIEW=graphics '$BIN'; sleep 60"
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
  "ASAN_OPTIONS=detect_leaks=0 COBALT_GRAPHICS=symbols COBALT_PREVIEW=graphics TERM=linux '$BIN'; sleep 60"
wait_row 25 "Row:1│60 Col:1│80"
tm send-keys -t e2e M-p
wait_row 25 "<F10> = Save as PNG file"
picture=$(tm capture-pane -p -t e2e | sed -n 1,24p | tr -d ' \n▀▄▌▐█')
[[ -z "$picture" ]] || fail "characters the Linux console font lacks: '$picture'"

# The text preview of a form with effect markers (a text file of code page
# 437 bytes: 225/226 bold, 227/228 underline, 229/230 italic).
new_server text
{
  printf 'Invoice \341Bold\342 \343under line\344 \345Italic\346 \332\304\304\277\r\n'
  for i in $(seq 2 60); do printf 'Row %d\r\n' "$i"; done
} > "$WORK/ORDER.TXT"
tm new-session -d -s e2e -x 80 -y 25 "cd '$WORK' && ASAN_OPTIONS=detect_leaks=0 '$BIN' ORDER.TXT; sleep 60"
wait_row 25 "Row:1"
tm send-keys -t e2e M-p
wait_row 1 "<F1> = Compress    <F2> = Expand    <PgUp>    <Esc>"
wait_row 25 "Rows 1-23 of 60"
[[ "$(row 2)" == "Invoice  Bold   under line   Italic  ┌──┐"* ]] || fail "the first form row as text"
styled=$(tm capture-pane -p -e -t e2e | sed -n 2p)
sgr=$'\e\[[0-9;]*'
[[ "$styled" =~ ${sgr}1m(${sgr}m)*Bold ]] || fail "Bold is not bold: $(printf %q "$styled")"
[[ "$styled" =~ ${sgr}4m(${sgr}m)*"under line" ]] || fail "the underline is missing: $(printf %q "$styled")"
[[ "$styled" =~ ${sgr}3m(${sgr}m)*[[:space:]]*Italic ]] || fail "Italic is not italic: $(printf %q "$styled")"
tm send-keys -t e2e PgDn
wait_row 25 "Rows 24-46 of 60"
[[ "$(row 2)" == "Row 24"* ]] || fail "the second page does not start with row 24"
tm send-keys -t e2e PgUp
wait_row 25 "Rows 1-23 of 60"

# F3: the printed page across the screen's width, in braille dots, with
# PgDn moving down the page.
tm send-keys -t e2e F3
wait_row 25 "Printed page  <PgDn> <PgUp>"
top=$(tm capture-pane -p -t e2e | sed -n 1,24p)
# Braille (U+2800..U+28FF) in UTF-8: E2 A0..A3 and one more byte.
printf '%s' "$top" | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' || fail "no braille dots on the printed page"
tm send-keys -t e2e PgDn
sleep 0.5
[[ "$(tm capture-pane -p -t e2e | sed -n 1,24p)" != "$top" ]] || fail "PgDn did not move over the page"
tm send-keys -t e2e F3
wait_row 1 "<F1> = Compress"
tm send-keys -t e2e Escape
wait_row 1 "File   Draw"
echo "PASS"
