#!/usr/bin/env bash
# End to end in tmux: a stored invoice form loaded with F4 and filled out with
# Alt-F: the sequence stamp, numbers-only and right-justified fields, the key
# help rows, the header of the stored file rewritten with the new number, and
# leaving with the save question for the typed data.
set -euo pipefail
BIN=${1:?usage: fill_out.sh path/to/cobalt-k}
SOCK="cbk-fill-$$"
. "$(dirname "$0")/lib.sh"
# Types a text one character at a time.
type_text() { local s=$1 i; for ((i = 0; i < ${#s}; i++)); do tm send-keys -t e2e -l "${s:i:1}"; sleep 0.05; done; }
# The sequence field of the stored header (bytes 21..30).
stored_sequence() { dd if="$WORK/INVOICE.CKF" bs=1 skip=21 count=10 2>/dev/null; }

# The form file: header (6 rows, 80 columns, no formulas, text at byte 145,
# sequence 0000000041), two zero extension records, then the rows. Code 250
# is the field placeholder; "N" after the first one makes a numbers field,
# "R" a right-justified one.
{
  printf 'C~K Form \000\032\006\000\120\000\000\000\221\000\000\000'
  printf '0000000041\000\000        \000\000\000    '
  head -c 96 /dev/zero
  printf 'Invoice &seq\r\n\r\n'
  printf 'Name:  \372\372\372\372\372\372\372\372\372\372\r\n'
  printf 'Qty:   \372N\372\372\372\r\n'
  printf 'Price: \372R\372\372\372\372\372\372\r\n'
  printf 'End\r\n'
} > "$WORK/INVOICE.CKF"
[[ $(stat -c %s "$WORK/INVOICE.CKF") -gt 144 ]] || fail "form file not written"

cd "$WORK"
tm new-session -d -s e2e -x 80 -y 25 \
  "ASAN_OPTIONS=detect_leaks=0 '$BIN'; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
wait_row 25 "Row:1│60 Col:1│80"

keys F4
wait_screen "Load which form file?"
keys Enter
type_text invoice
keys Enter Enter
wait_row 3 "Invoice &seq"
wait_row 2 "INVOICE.CKF"

keys M-f
wait_row 3 "Invoice 0000000042"
wait_row 24 " Mode = Fill Out   <Esc> = Done   Ctrl-F9 = Calc "
[[ "$(row 25)" == "<Tab> = Next  <Shift-Tab> = Last  ▲/▼ PgUp/PgDn=Scroll"* ]] ||
  fail "second key help row: '$(row 25)'"
[[ "$(row 5)" == "Name:  ··········" ]] || fail "name field before editing: '$(row 5)'"

keys Tab
wait_row 25 "Row:3│6 Col:8│80"
type_text "Acme Ltd"
keys Tab
type_text "4x2"
keys Tab
type_text "9.5"
keys Tab
wait_row 3 "Invoice"
[[ "$(row 5)" == "Name:  Acme Ltd" ]] || fail "name field: '$(row 5)'"
[[ "$(row 6)" == "Qty:   42" ]] || fail "numbers-only field: '$(row 6)'"
[[ "$(row 7)" == "Price:      9.5" ]] || fail "right-justified field: '$(row 7)'"
# The number is kept in the file as soon as it is stamped, so no other run
# can print it while this form is being filled in.
[[ "$(stored_sequence)" == "0000000042" ]] || fail "number not kept when stamped: '$(stored_sequence)'"

keys Escape
wait_row 25 "'/'=Menus"
[[ "$(stored_sequence)" == "0000000042" ]] || fail "stored sequence: '$(stored_sequence)'"
[[ "$(row 7)" == "Price:      9.5" ]] || fail "grid after fill-out: '$(row 7)'"

# Typed data is not lost without a word: Esc asks to save first; No goes on
# to the exit question.
keys Escape
wait_screen "Form hasn't been saved.  Would you like to do it now?"
keys Tab Enter
wait_screen "Exit to the shell.  Are you sure?"
keys Enter
for _ in $(seq 100); do [[ -f "$WORK/status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/status" 2>/dev/null)" == "EXIT=0" ]] || fail "program did not end cleanly"
echo "PASS"
