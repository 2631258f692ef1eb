# lib.sh - what the tmux end-to-end scripts share: a scratch folder and a private tmux server,
# both gone however the script ends, and waits on the pane's screen.
#
#   . "$(dirname "$0")/lib.sh" NAME [PANE]
#
# gives $work (the scratch folder, with a tmux.conf: no status line, a short escape time,
# tmux-256color), tm (tmux on the private server, whatever session runs the script), fail
# (prints the pane PANE, "e2e" by default, and ends with 1), screen, wait_for and keys.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/zib-$1-XXXXXX")
sock="zib-$1-$$"
pane=${2:-e2e}
tm() { env -u TMUX -u TMUX_PANE tmux -L "$sock" "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tm capture-pane -p -t "$pane" >&2 2>/dev/null || true
  exit 1
}
screen() { tm capture-pane -p -t "$pane"; }
# wait_for TEXT [SECONDS]: until the screen shows TEXT (15 s unless told).
wait_for() {
  local deadline=$((SECONDS + ${2:-15}))
  while ! screen | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "waited for '$1'"
    sleep 0.1
  done
}
keys() { tm send-keys -t "$pane" "$@"; sleep 0.3; }
# wait_exit CODE [SECONDS]: until the pane's command line has noted its program's exit status
# as "EXIT=CODE" in $work/status (20 s unless told); any other status fails.
wait_exit() {
  local deadline=$((SECONDS + ${2:-20}))
  while [ ! -e "$work/status" ]; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end"
    sleep 0.1
  done
  grep -qx "EXIT=$1" "$work/status" || fail "exit status $(cat "$work/status"), wanted EXIT=$1"
}
printf 'set -g status off\nset -g escape-time 10\nset -g default-terminal tmux-256color\n' >"$work/tmux.conf"
