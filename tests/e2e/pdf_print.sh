#!/usr/bin/env bash
# End to end in tmux: F6 with "PDF file" writes the form's PDF in the current
# directory and says so on the bottom line, a second print asks before it
# replaces the file, and in the preview (text in tmux) F3 shows the printed
# page and F3 again the form's rows.
set -euo pipefail
BIN=${1:?usage: pdf_print.sh path/to/cobalt-k}
SOCK="cbk-pdf-$$"
. "$(dirname "$0")/lib.sh"

cd "$WORK"
printf 'INVOICE  No. 17\r\n\r\nCustomer: Caf\x82 Central\r\n' > INVOICE.TXT
tm new-session -d -s e2e -x 80 -y 25 \
  "PAPERSIZE=a4 ASAN_OPTIONS=detect_leaks=0 COBALT_GRAPHICS=symbols '$BIN' INVOICE.TXT; sleep 60"
wait_row 25 "Row:1│"

# The print dialog: Enter leaves the copies, Down five times picks the sixth
# printer, Enter moves on until OK.
keys F6
wait_screen "( ) PDF file"
keys Enter Down Down Down Down Down
wait_screen "(•) PDF file"
keys Enter Enter Enter Enter Enter
wait_row 25 "Printed to INVOICE.pdf (1 page).  Press any key."
pdfinfo INVOICE.pdf | grep -q 'Pages: *1$' || fail "INVOICE.pdf does not have one page"
pdfinfo INVOICE.pdf | grep -q 'A4' || fail "INVOICE.pdf is not on A4 paper"
pdftotext INVOICE.pdf - | grep -q 'Customer: Café Central' || fail "the PDF lacks the form's text"
keys Enter
wait_row 25 "Row:1│"

# Again: the replace question; No keeps the file.
before=$(cksum < INVOICE.pdf)
keys F6 Enter Enter Enter Enter Enter Enter
wait_screen "This file already exists."
keys Tab Enter
wait_row 25 "Row:1│"
[[ "$(cksum < INVOICE.pdf)" == "$before" ]] || fail "a refused replace changed INVOICE.pdf"

keys M-p
wait_row 25 "<F3> = Printed page"
keys F3
wait_row 25 "<F3> = Form rows"
keys F3
wait_row 25 "<F3> = Printed page"
keys Escape
wait_row 1 "File   Draw"
echo "PASS"
