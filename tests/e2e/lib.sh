# Shared harness of the end-to-end tests that drive cobalt-k in tmux: sourced
# after BIN and SOCK are set. Gives a private tmux server with escape-time 0,
# a scratch directory WORK (removed on exit) and helpers that read the pane
# "e2e" and send keys to it. A test that runs the program again in a fresh
# session calls `new_server NAME` first: a server whose last session ended
# is on its way out, and a session started on it can die with it.
BIN=$(realpath "$BIN")
export LC_ALL=C.UTF-8
WORK=$(mktemp -d)
SOCK_BASE=$SOCK
SERVERS=("$SOCK")
tm() { tmux -L "$SOCK" -f "$WORK/tmux.conf" "$@"; }
# Ends the current server and makes `tm` talk to a new one of its own.
new_server() {
  tm kill-server 2>/dev/null || true
  SOCK="$SOCK_BASE-$1"
  SERVERS+=("$SOCK")
}
cleanup() {
  for s in "${SERVERS[@]}"; do tmux -L "$s" kill-server 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- screen ---"; tm capture-pane -p -t e2e || true; exit 1; }
printf 'set -g escape-time 0\n' > "$WORK/tmux.conf"

# Screen row $1 as text (trailing blanks dropped by tmux).
row() { tm capture-pane -p -t e2e | sed -n "${1}p"; }
# Waits up to 10 s until screen row $1 contains $2.
wait_row() {
  for _ in $(seq 100); do
    [[ "$(row "$1")" == *"$2"* ]] && return 0
    sleep 0.1
  done
  fail "row $1 never showed '$2' (is '$(row "$1")')"
}
# Waits up to 10 s until some screen row contains $1.
wait_screen() {
  for _ in $(seq 100); do
    [[ "$(tm capture-pane -p -t e2e)" == *"$1"* ]] && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1'"
}
# Sends keys one at a time: the editor drops keys typed ahead of its redraw.
keys() { for k in "$@"; do tm send-keys -t e2e "$k"; sleep 0.15; done; }
