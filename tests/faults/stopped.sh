#!/usr/bin/env bash
# Stopped from outside by SIGTSTP, SIGTTIN, SIGTTOU or SIGSTOP (sent to the job's process
# group, as the terminal and job control send them, or to the reader alone as a `kill` sends
# it) at the menu and while a picture shows, then continued with the shell's `fg`: while
# stopped the shell has its own screen back (except after SIGSTOP, which cannot be caught);
# after `fg` the program has the terminal again in its own modes, a picture is shown again
# without a key, and keys work (the shell has put the terminal in its cooked, echoing mode
# meanwhile). An interactive bash runs the reader.
. "$(dirname "$0")/lib.sh" "$1"

# Starts an interactive shell in the issue folder and the reader from it; the terminal's
# settings are noted before, and the exit status and settings after, by commands typed in.
start_in_shell() {
  ft_pane rc "bash --noprofile --rcfile '$FT_DIR/rc' -i" "PS1='zibshell$ '"
  ft_wait_screen '^zibshell\$$'
  ft_keys "stty -g > '$FT_DIR/stty.before'; ./ZIBMAIN" Enter
  ft_past_opening
}

wait_state() {  # wait_state PID STATE: until the process is in that state (T stopped)
  local end=$((SECONDS + FT_TIMEOUT))
  until [ "$(ps -o stat= -p "$1" | cut -c1)" = "$2" ]; do
    [ $SECONDS -lt $end ] || ft_fail "process $1 never reached state $2"
    sleep 0.02
  done
}

# The shell's lines (after SIGSTOP it writes them over the program's screen): gone once the
# program has taken the terminal back and repainted all of it.
shell_shown() { ft_screen | grep -qE 'zibshell\$|Stopped'; }

# signal  where     sent to
table='
TSTP      menu      group
TTIN      menu      group
TTOU      menu      group
STOP      menu      group
TSTP      picture   group
TTOU      picture   group
TTIN      picture   group
STOP      picture   group
TSTP      picture   reader
'
while read -r sig place to; do
  [ -n "$sig" ] || continue
  start_in_shell
  viewer=
  if [ "$place" = picture ]; then
    ft_goto 5 1
    ft_keys Enter
    viewer=$(ft_viewer_pid "$FT_READER")
    ft_wait_picture
  fi
  modes=$(ft_flags)
  if [ "$to" = group ]; then
    kill -s "$sig" -- "-$(ps -o pgid= "$FT_READER" | tr -d ' ')"
  else
    kill -s "$sig" "$FT_READER"
  fi
  wait_state "$FT_READER" T
  [ -z "$viewer" ] || wait_state "$viewer" T
  ft_wait_screen 'Stopped'
  if [ "$sig" != STOP ]; then
    stopped=$(ft_flags)
    case $stopped in
      *"alt=0 cursor=1 "*"mouse=000000") ;;
      *) ft_fail "SIG$sig ($place): the terminal was not given back while stopped: $stopped" ;;
    esac
  fi
  ft_keys fg Enter
  end=$((SECONDS + FT_TIMEOUT))
  while [ "$(ps -o stat= -p "$FT_READER" | cut -c1)" = T ]; do
    [ $SECONDS -lt $end ] || ft_fail "SIG$sig: fg did not continue the reader"
    sleep 0.02
  done
  if [ "$place" = picture ]; then
    end=$((SECONDS + FT_TIMEOUT))
    until ft_picture_shown && ! shell_shown; do
      [ $SECONDS -lt $end ] || ft_fail "SIG$sig: the picture was not shown again after fg"
      sleep 0.05
    done
    [ "$(ft_flags)" = "$modes" ] || ft_fail "SIG$sig ($place): modes after fg $(ft_flags), before $modes"
    ft_keys Space
    ft_wait_gone "$viewer"
  else
    end=$((SECONDS + FT_TIMEOUT))
    until ft_in_menu && ! shell_shown; do
      [ $SECONDS -lt $end ] || ft_fail "SIG$sig: the menu was not repainted after fg"
      sleep 0.03
    done
    [ "$(ft_flags)" = "$modes" ] || ft_fail "SIG$sig ($place): modes after fg $(ft_flags), before $modes"
  fi
  ft_wait_menu "SIG$sig: before the keys"
  # The next menu to the right opens: "Software Reviews" from the first, "QUIT" from "VGA Art".
  ft_keys Right
  if [ "$FT_MENU" = 1 ]; then ft_wait_screen 'Norton 6\.01'; else ft_wait_screen 'Withdraw'; fi
  ft_screen | grep -q '\^\[' && ft_fail "SIG$sig ($place): keys were echoed after fg"
  # Quit; the shell notes the status and the settings.
  ft_keys Escape
  closing=$(ft_viewer_pid "$FT_READER")
  sleep 0.3
  ft_keys Space
  ft_wait_gone "$closing"
  ft_wait_gone "$FT_READER"
  ft_wait_screen '^zibshell\$$'
  ft_keys "echo \$? > '$FT_DIR/status.tmp'; stty -g > '$FT_DIR/stty.after'; mv '$FT_DIR/status.tmp' '$FT_DIR/status'; clear" Enter
  ft_expect_restored 0
  ft_log "SIG$sig ($place, to the $to): given back while stopped, taken again after fg"
done <<< "$table"
