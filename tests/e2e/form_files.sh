#!/usr/bin/env bash
# End to end in tmux: the form file commands a user meets with real files.
# Typed fill-out data is offered for saving under a new name and survives a
# hang-up in the recovery file; a mistyped save directory is asked for again;
# an accented name is UTF-8 on disk and shows as typed; another user's link
# is refused with the access error; a name picked from the list opens that
# very file.
set -euo pipefail
BIN=${1:?usage: form_files.sh path/to/cobalt-k}
SOCK="cbk-files-$$"
. "$(dirname "$0")/lib.sh"
# Types a text one character at a time.
type_text() { local s=$1 i; for ((i = 0; i < ${#s}; i++)); do tm send-keys -t e2e -l "${s:i:1}"; sleep 0.05; done; }

# A stored form with a sequence stamp and a name field (6 rows, 80 columns).
{
  printf 'C~K Form \000\032\006\000\120\000\000\000\221\000\000\000'
  printf '0000000041\000\000        \000\000\000    '
  head -c 96 /dev/zero
  printf 'Invoice &seq\r\n\r\n'
  printf 'Name:  \372\372\372\372\372\372\372\372\372\372\r\n'
  printf '\r\n\r\nEnd\r\n'
} > "$WORK/INVOICE.CKF"
cp "$WORK/INVOICE.CKF" "$WORK/design.bak"

# A session of its own keeps the server alive while the program's session is
# replaced.
tm new-session -d -s hold "sleep 600"

# Starts the program in the pane; its process id goes to $WORK/pid.
start() {
  rm -f "$WORK/status" "$WORK/pid"
  tm kill-session -t e2e 2>/dev/null || true
  tm new-session -d -s e2e -x 80 -y 25 \
    "cd '$WORK' && ASAN_OPTIONS=detect_leaks=0 sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$@\"' '$BIN' $*; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
  wait_row 25 "Row:1│"
}
# Waits until the program has ended; its exit line.
ended() {
  for _ in $(seq 100); do [[ -f "$WORK/status" ]] && break; sleep 0.1; done
  cat "$WORK/status" 2>/dev/null || echo "still running"
}
# Fill-out: the name field typed into, then back to the editor.
fill_in() {
  keys M-f
  wait_row 3 "Invoice 00000000"
  keys Tab
  type_text "$1"
  keys Tab Escape
  wait_row 25 "'/'=Menus"
}

# Typed data: F7 asks to save; saving over the design is refused, a new name works.
start INVOICE.CKF
wait_row 2 "INVOICE.CKF"
fill_in "Acme Ltd"
keys F7
wait_screen "Form hasn't been saved.  Would you like to do it now?"
keys Enter
wait_screen "Save"
keys Enter Enter Enter
wait_screen "You pressed Alt-F (Fill Out).  Please save form with a unique name."
keys Enter
wait_screen "Save"
keys Enter C-Home
type_text "filled"
keys Enter Enter
wait_screen "Select a Form Size"
keys Escape
wait_row 2 "filled.ckf"
grep -q "Name:  Acme Ltd" "$WORK/filled.ckf" || fail "the filled-out form was not saved"
cmp -s <(tail -c +49 "$WORK/INVOICE.CKF") <(tail -c +49 "$WORK/design.bak") ||
  fail "the design was changed beyond its header"

# A hang-up after typing into fields leaves the typed data in a recovery file.
start INVOICE.CKF
fill_in "Hung Up"
kill -HUP "$(cat "$WORK/pid")"
[[ "$(ended)" == "EXIT=129" ]] || fail "no clean end after SIGHUP: $(ended)"
grep -q "Name:  Hung Up" "$WORK/INVOICE-RECOVERED.CKF" || fail "no recovery file with the typed data"

# A hang-up while a field is still being typed keeps its text as if the
# field had been left.
mv "$WORK/INVOICE-RECOVERED.CKF" "$WORK/first-recovery.ckf"
start INVOICE.CKF
keys M-f
wait_row 3 "Invoice 00000000"
keys Tab
type_text "Quokka"
wait_screen "Quokka"
kill -HUP "$(cat "$WORK/pid")"
[[ "$(ended)" == "EXIT=129" ]] || fail "no clean end after SIGHUP while typing: $(ended)"
grep -q "Name:  Quokka" "$WORK/INVOICE-RECOVERED.CKF" || fail "the field being typed was lost"
mv "$WORK/first-recovery.ckf" "$WORK/INVOICE-RECOVERED.CKF"

# A mistyped directory in the save prompt is asked for again.
start
keys F2
wait_screen "Save"
keys C-Home
type_text "/x/nosuchdir/"
keys Enter
type_text "memo"
keys Enter Enter
wait_screen "This directory does not exist:"
wait_screen "/x/nosuchdir/"
keys Enter
wait_screen "Save"
keys C-Home
type_text "$WORK/"
keys Enter Enter Enter
wait_row 2 "memo.ckf"
[[ -f "$WORK/memo.ckf" ]] || fail "memo.ckf not saved after the directory was corrected"

# An accented name is UTF-8 on disk and shows as typed on the title row.
keys F2
wait_screen "Save"
keys Enter C-Home
type_text "café"
keys Enter Enter
wait_row 2 "café.ckf"
[[ -f "$WORK/café.ckf" ]] || fail "no UTF-8 file café.ckf: $(ls "$WORK")"

# Another user's link is not followed: the access error, Continue asks again.
if [[ $(id -u) == 0 ]]; then
  echo "victim's file" > "$WORK/victim.txt"
  ln -s "$WORK/victim.txt" "$WORK/REPORT.CKF"
  chown -h 65534:65534 "$WORK/REPORT.CKF"
  keys F2
  wait_screen "Save"
  keys Enter C-Home
  type_text "REPORT.CKF"
  keys Enter Enter
  wait_row 25 "Error: 70"
  keys c
  wait_screen "Save"
  keys Escape
  [[ "$(cat "$WORK/victim.txt")" == "victim's file" ]] || fail "the link's file was written"
fi

# A name picked from the list opens that file, not another spelling of it.
cp "$WORK/filled.ckf" "$WORK/Dup.ckf"
cp "$WORK/design.bak" "$WORK/DUP.CKF"
rm -f "$WORK/REPORT.CKF" "$WORK/INVOICE-RECOVERED.CKF"
keys F4
wait_screen "Load which form file?"
keys Enter Enter Tab Enter
wait_screen "Double Click/Space/<CR>=SELECT"
keys Enter Enter Down Enter
wait_row 2 "Dup.ckf"
wait_row 5 "Name:  Acme Ltd"
echo "PASS"
