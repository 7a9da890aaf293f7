#!/usr/bin/env bash
# End to end in tmux: printing problems never end the program. A printer
# target in a missing folder and a print command that fails show the
# printer-error question with what is wrong (Try Again prints again, Cancel
# returns to the editor); a print command that never ends is given up with
# Esc, and SIGTERM while printing waits on it writes the recovery file,
# restores the terminal and ends the program. A printer-codes file others
# can write is refused with a notice on the bottom line.
set -euo pipefail
BIN=${1:?usage: printer_errors.sh path/to/cobalt-k}
SOCK_BASE="cbk-printer-$$"
SOCK="$SOCK_BASE-0"
. "$(dirname "$0")/lib.sh"
cd "$WORK"

# Starts the program with LPT1 set to $1, each phase on a server of its own.
start() {
  tm kill-server 2>/dev/null || true
  SOCK="$SOCK_BASE-$1"
  rm -f "$WORK/status" "$WORK/pid"
  printf '%s' "$2" > "$WORK/lpt1"
  tm new-session -d -s e2e -x 80 -y 25 \
    "COBALT_LPT1=\"\$(cat '$WORK/lpt1')\" ASAN_OPTIONS=detect_leaks=0 sh -c 'echo \$\$ > \"$WORK/pid\"; exec \"$BIN\"'; echo \"EXIT=\$?\" > '$WORK/status'; sleep 60"
  wait_row 25 "Row:1│60 Col:1│80"
}
# F6 and OK in the print options (Enter moves through its fields first).
print_job() { keys F6; wait_screen "Print Options"; keys Enter Enter Enter Enter Enter Enter; }
# Waits until the program has ended with status $1.
wait_exit() {
  for _ in $(seq 100); do [[ -f "$WORK/status" ]] && break; sleep 0.1; done
  [[ "$(cat "$WORK/status" 2>/dev/null)" == "EXIT=$1" ]] || fail "exit status: $(cat "$WORK/status" 2>/dev/null)"
}
# Leaves the editor through the exit question.
leave() { keys Escape; wait_screen "Exit to the shell.  Are you sure?"; keys Enter; wait_exit 0; }

# A target in a folder that does not exist: the question, Cancel returns.
start 1 /nonexistent-cobalt/dir/out.prn
print_job
wait_screen "Printer error"
wait_screen "LPT1 = /nonexistent-cobalt/dir/out.prn"
wait_screen "/nonexistent-cobalt/dir: no such folder"
keys Escape
wait_row 25 "'/'=Menus"
leave

# A command that fails: its exit status and what it wrote on its standard
# error; Try Again sends the job again.
start 2 "|cat >> '$WORK/job.prn'; echo 'lp: queue office is disabled' >&2; exit 3"
print_job
wait_screen "The command ended with exit status 3."
wait_screen "lp: queue office is disabled"
one=$(stat -c %s "$WORK/job.prn")
keys Enter
for _ in $(seq 100); do [[ $(stat -c %s "$WORK/job.prn") -eq $((2 * one)) ]] && break; sleep 0.1; done
[[ $(stat -c %s "$WORK/job.prn") -eq $((2 * one)) ]] || fail "Try Again did not print again"
wait_screen "The command ended with exit status 3."
keys Escape
wait_row 25 "'/'=Menus"
leave

# A command that never ends: Esc gives the job up; SIGTERM while printing
# waits on it ends the program with the recovery file of the changed form.
start 3 "|sleep 8"
keys x Enter  # a changed form
print_job
wait_screen "Press any key to pause  <Esc>=Quit"
keys Escape
for _ in $(seq 100); do [[ "$(tm capture-pane -p -t e2e)" != *"Press any key to pause"* ]] && break; sleep 0.1; done
print_job
wait_screen "Press any key to pause  <Esc>=Quit"
kill -TERM "$(cat "$WORK/pid")"
wait_exit 143
[[ -f "$WORK/UNTITLED-RECOVERED.CKF" ]] || fail "no recovery file"
[[ "$(tm capture-pane -p -J -t e2e)" == *"the changed form was saved as $WORK/UNTITLED-RECOVERED.CKF"* ]] ||
  fail "the terminal was not restored with the recovery message"

# A printer-codes file others can write is not used, and printing says why.
head -c 1024 /dev/zero > "$WORK/CB-Ptr.Xfg"
chmod 666 "$WORK/CB-Ptr.Xfg"
start 4 "$WORK/codes.prn"
print_job
wait_row 25 "CB-Ptr.Xfg refused, others can write it; its codes are not used."
keys Enter
for _ in $(seq 100); do [[ -s "$WORK/codes.prn" ]] && break; sleep 0.1; done
[[ -s "$WORK/codes.prn" ]] || fail "the job was not printed after the notice"
rm -f "$WORK/CB-Ptr.Xfg"
echo "PASS"
