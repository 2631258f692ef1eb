# lib.sh - what the fault tests share: a private tmux server per test, a scratch copy of the
# issue folder to break, and waits on the screen, on processes and on the pane's terminal modes.
#
# A test script sources this with the issue folder (build/issue) as its first argument:
#   . "$(dirname "$0")/lib.sh" "$1"
# It then starts the programs with ft_start, drives them with ft_keys and checks with the
# ft_wait_* and ft_expect_* helpers; any failure prints the pane and ends the test with 1.
set -euo pipefail
export LC_ALL=C.UTF-8  # the pane's glyphs are counted as characters

FT_ISSUE=$(cd "$1" && pwd)
FT_NAME=$(basename "$0" .sh)
FT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zibfault-$FT_NAME.XXXXXX")
FT_SOCKET=zibfault-$FT_NAME-$$
FT_TIMEOUT=${FT_TIMEOUT:-15}    # seconds any single wait may take
FT_TITLE=zibfault-title         # the pane's title before the program starts
mkdir -p "$FT_DIR/issue"
cp -a "$FT_ISSUE"/. "$FT_DIR/issue/"

tm() { tmux -L "$FT_SOCKET" "$@"; }

# The processes under a pid, children first.
ft_descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    ft_descendants "$child"
    echo "$child"
  done
}

# Ends what a test started: the programs in the pane (whatever state a failed test left them
# in), then the pane's wrapper and the tmux server.
ft_stop() {
  if [ -n "${FT_SHELL:-}" ]; then
    local pids
    pids=$(ft_descendants "$FT_SHELL")
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    kill -KILL "$FT_SHELL" 2>/dev/null || true
    FT_SHELL=
  fi
  tm kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$FT_SOCKET"
}

ft_cleanup() {
  ft_stop
  if [ -n "${FT_WATCHDOG:-}" ]; then
    kill $(ft_descendants "$FT_WATCHDOG") "$FT_WATCHDOG" 2>/dev/null || true
  fi
  rm -rf "$FT_DIR"
}
trap ft_cleanup EXIT

ft_log() { echo "[$FT_NAME] $*" >&2; }

ft_fail() {
  ft_log "FAIL: $*"
  if tm has-session -t t 2>/dev/null; then
    ft_log "pane ($(ft_flags)):"
    tm capture-pane -p -t t >&2 || true
  fi
  exit 1
}

# ft_pane FILE 'COMMAND' [LINE...]: ends what ran before, writes the script FILE in the scratch
# folder (into the scratch issue folder, a UTF-8 locale without colour, mouse or picture
# overrides, the pane's title set, then the LINEs), and starts a fresh 80x25 pane on a private
# tmux server running COMMAND (which is to read FILE). FT_SHELL is the pane's process.
ft_pane() {
  local file=$1 command=$2
  shift 2
  ft_stop
  rm -f "$FT_DIR/status" "$FT_DIR/stty.before" "$FT_DIR/stty.after"
  {
    echo "cd '$FT_DIR/issue'"
    echo "export LANG=C.UTF-8 LC_ALL=C.UTF-8; unset COLORTERM ZIB_NOMOUSE ZIB_PICTURES"
    printf '%s\n' "printf '\\033]2;$FT_TITLE\\033\\\\'"
    printf '%s\n' "$@"
  } > "$FT_DIR/$file"
  tm -f /dev/null start-server \; set -g default-terminal tmux-256color \; \
    set -s escape-time 10 \; set -g remain-on-exit on \; \
    new-session -d -x 80 -y 25 -s t "$command"
  # Should this test be killed before its cleanup runs, a watchdog ends the server later.
  if [ -z "${FT_WATCHDOG:-}" ]; then
    (sleep 900; tmux -L "$FT_SOCKET" kill-server >/dev/null 2>&1) &
    FT_WATCHDOG=$!
  fi
  FT_SHELL=$(tm display -p -t t '#{pane_pid}')
}

# ft_start 'COMMAND': a fresh pane runs the shell command line COMMAND (redirections allowed)
# under a wrapper that notes the terminal settings before and after and the exit status, then
# idles so that the pane and its modes can still be looked at.
ft_start() {
  # A trap (not an ignore, which the program would inherit) keeps the wrapper alive when a
  # signal goes to the whole process group.
  ft_pane run.sh "bash '$FT_DIR/run.sh'" \
    "trap : INT HUP TERM QUIT" \
    "stty -g > '$FT_DIR/stty.before'" \
    "$1; echo \$? > '$FT_DIR/status.tmp'" \
    "stty -g > '$FT_DIR/stty.after'; mv '$FT_DIR/status.tmp' '$FT_DIR/status'" \
    "exec sleep 900"
  ft_wait_file stty.before
}

ft_wait_file() {
  local end=$((SECONDS + FT_TIMEOUT))
  while [ ! -e "$FT_DIR/$1" ]; do
    [ $SECONDS -lt $end ] || ft_fail "no $1 after ${FT_TIMEOUT}s"
    sleep 0.02
  done
}

# The pid of the program the wrapper runs (the pane's shell's child, or grandchild when a
# shell of the command line runs it), waited for.
ft_pid() {
  local end=$((SECONDS + FT_TIMEOUT)) pid
  while :; do
    pid=$(pgrep -P "$FT_SHELL" -x "${1:-ZIBMAIN}" | head -n1 || true)
    [ -n "$pid" ] || pid=$(pgrep -P "$(pgrep -d, -P "$FT_SHELL" || echo 0)" -x "${1:-ZIBMAIN}" | head -n1 || true)
    [ -n "$pid" ] && { echo "$pid"; return; }
    [ $SECONDS -lt $end ] || ft_fail "no ${1:-ZIBMAIN} process"
    sleep 0.02
  done
}

# Waits until the reader runs a viewer; prints the viewer's pid.
ft_viewer_pid() {
  local reader=$1 end=$((SECONDS + FT_TIMEOUT)) pid
  while :; do
    # Only the viewer: the reader also runs short-lived helpers (tmux, to read the pane).
    pid=$(pgrep -P "$reader" '^ZIB[23]\.DAT$' | head -n1 || true)
    [ -n "$pid" ] && { echo "$pid"; return; }
    [ $SECONDS -lt $end ] || ft_fail "no viewer started by $reader"
    sleep 0.02
  done
}

ft_keys() { tm send-keys -t t "$@"; }

ft_screen() { tm capture-pane -p -t t; }

# One row of the pane (1-based).
ft_row() { tm capture-pane -p -t t -S $(($1 - 1)) -E $(($1 - 1)); }

# ft_wait_screen REGEX [ROW]: until the pane (or one row of it) matches the extended regex.
ft_wait_screen() {
  local end=$((SECONDS + FT_TIMEOUT))
  while :; do
    if [ -n "${2:-}" ]; then
      ft_row "$2" | grep -qE -- "$1" && return 0
    else
      ft_screen | grep -qE -- "$1" && return 0
    fi
    [ $SECONDS -lt $end ] || ft_fail "screen never showed /$1/${2:+ on row $2}"
    sleep 0.03
  done
}

# ft_wait_no_screen REGEX: until the pane no longer matches.
ft_wait_no_screen() {
  local end=$((SECONDS + FT_TIMEOUT))
  while ft_screen | grep -qE -- "$1"; do
    [ $SECONDS -lt $end ] || ft_fail "screen still shows /$1/"
    sleep 0.03
  done
}

# The reader's screens, told apart by what the reader itself draws (not the data file): the
# menu bar on row 3, and the article viewer's scroll bar in column 79.
FT_BAR='Notes.*Software Reviews.*Programming.*Art Talk.*VGA Art.*QUIT'
ft_in_menu() { ft_row 3 | grep -qE "$FT_BAR" && ! ft_scroll_bar; }
ft_scroll_bar() {
  local r line
  for r in 6 14 22; do
    line=$(ft_row "$r")
    case ${line:78:1} in ░ | █) ;; *) return 1 ;; esac
  done
}
ft_wait_menu() {
  local end=$((SECONDS + FT_TIMEOUT))
  until ft_in_menu; do
    [ $SECONDS -lt $end ] || ft_fail "the main menu did not come back${1:+ ($1)}"
    sleep 0.03
  done
}
ft_wait_article() {
  local end=$((SECONDS + FT_TIMEOUT))
  until ft_scroll_bar; do
    [ $SECONDS -lt $end ] || ft_fail "the article viewer did not show${1:+ ($1)}"
    sleep 0.03
  done
}

# Starts the reader and leaves it at the main menu: the opening picture is waited for and
# dismissed with a key. COMMAND, when given, is the command line that starts it.
ft_start_reader() {
  ft_start "${1:-./ZIBMAIN}"
  ft_past_opening
}

# The reader just started in the pane: FT_READER set, its opening picture waited for and
# dismissed, the main menu up.
ft_past_opening() {
  FT_READER=$(ft_pid)
  local viewer
  viewer=$(ft_viewer_pid "$FT_READER")
  sleep 0.3
  ft_keys Space
  ft_wait_gone "$viewer"
  ft_wait_menu "after the opening picture"
  FT_MENU=1 FT_ITEM=1
}

# A picture: block glyphs on (nearly) every row and no menu bar.
ft_picture_shown() {
  [ "$(ft_screen | grep -c '[▀▄█▌▐▗▖▝▘▂▃▅▆]')" -ge 22 ] && ! ft_row 3 | grep -qE "$FT_BAR"
}
ft_wait_picture() {
  local end=$((SECONDS + FT_TIMEOUT))
  until ft_picture_shown; do
    [ $SECONDS -lt $end ] || ft_fail "no picture${1:+ ($1)}"
    sleep 0.05
  done
}

ft_wait_gone() {
  local end=$((SECONDS + FT_TIMEOUT))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $end ] || ft_fail "process $1 did not end"
    sleep 0.02
  done
}

# From the main menu, highlights item ITEM of menu MENU with the arrow keys.
FT_ITEMS=(4 5 2 3 4 5)
ft_goto() {
  local menu=$1 item=$2 keys=()
  while [ "$FT_MENU" -ne "$menu" ]; do keys+=(Right); FT_MENU=$((FT_MENU % 6 + 1)); FT_ITEM=1; done
  while [ "$FT_ITEM" -ne "$item" ]; do
    keys+=(Down); FT_ITEM=$((FT_ITEM % FT_ITEMS[menu - 1] + 1))
  done
  [ ${#keys[@]} -eq 0 ] || ft_keys "${keys[@]}"
}

# The article of record REC (3..16): menu and item.
ft_record_item() {
  local rec=$1 m=1 first=3
  while [ $((first + FT_ITEMS[m - 1])) -le "$rec" ]; do first=$((first + FT_ITEMS[m - 1])); m=$((m + 1)); done
  echo "$m $((rec - first + 1))"
}

# Opens the article of record REC from the main menu, checks the viewer shows, leaves it with
# Escape and checks the main menu is back.
ft_open_article() {
  local where
  where=$(ft_record_item "$1")
  ft_goto ${where}
  ft_keys Enter
  ft_wait_article "record $1"
  ft_keys Escape
  ft_wait_menu "after record $1"
}

# The pane's terminal modes as one line.
FT_MODES='title=#{pane_title} alt=#{alternate_on} cursor=#{cursor_flag} insert=#{insert_flag} keypad=#{keypad_flag} kcursor=#{keypad_cursor_flag} origin=#{origin_flag} wrap=#{wrap_flag} mouse=#{mouse_any_flag}#{mouse_all_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}#{mouse_utf8_flag}'
ft_flags() { tm display -p -t t "$FT_MODES"; }

# After the program ended: its status, and the terminal as the wrapper had it before.
ft_expect_restored() {
  local want_status=${1:-}
  ft_wait_file status
  local status
  status=$(cat "$FT_DIR/status")
  [ -z "$want_status" ] || [ "$status" = "$want_status" ] ||
    ft_fail "exit status $status, expected $want_status"
  local flags
  flags=$(ft_flags)
  [ "$flags" = "title=$FT_TITLE alt=0 cursor=1 insert=0 keypad=0 kcursor=0 origin=0 wrap=1 mouse=000000" ] ||
    ft_fail "terminal not restored: $flags"
  cmp -s "$FT_DIR/stty.before" "$FT_DIR/stty.after" ||
    ft_fail "terminal settings not restored: $(cat "$FT_DIR/stty.before") -> $(cat "$FT_DIR/stty.after")"
}

# Quits the reader from the main menu with Escape and waits through the closing picture.
ft_quit_reader() {
  ft_keys Escape
  local viewer
  viewer=$(ft_viewer_pid "$FT_READER")
  sleep 0.3
  ft_keys Space
  ft_wait_gone "$viewer"
  ft_wait_gone "$FT_READER"
  ft_expect_restored 0
}
