#!/usr/bin/env bash
# zibpack preview as an editor uses it: a new issue folder previewed with --watch at an item,
# straight after the opening picture; a change to the article ends the reader, builds again
# and starts it again with the new text; an unknown item lists the items.
# Usage: preview_e2e.sh BUILD_DIR
. "$(dirname "$0")/lib.sh" preview
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
zibpack="$build/tools/zibpack/zibpack"
issue=$work/issue
"$zibpack" new "$issue" >"$work/new.log" || { cat "$work/new.log" >&2; fail "zibpack new"; }

cat >"$work/run.sh" <<RUN
export XDG_CACHE_HOME='$work/cache'
unset COLORTERM ZIB_NOMOUSE ZIB_PICTURES ZIB_HOST
'$zibpack' preview --watch '$issue' instructions; echo "EXIT=\$?" >'$work/status'
exec sleep 100000
RUN
tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e "bash '$work/run.sh'"
# The reader the preview runs: ZIBMAIN, a child of zibpack.
reader() {
  local zp
  zp=$(pgrep -f "zibpack preview --watch $issue" | head -1) || return 1
  pgrep -x ZIBMAIN -P "$zp"
}
# wait_reader OLD: until a reader other than OLD runs (the first build configures and builds
# the issue in a scratch build of its own).
wait_reader() {
  local deadline=$((SECONDS + 240)) pid
  while :; do
    pid=$(reader) && [ "$pid" != "$1" ] && { echo "$pid"; return; }
    [ $SECONDS -lt $deadline ] || fail "the preview did not start the reader"
    [ ! -e "$work/status" ] || fail "the preview ended: $(cat "$work/status")"
    sleep 0.3
  done
}
first=$(wait_reader none)
sleep 2
keys Space                              # past the opening picture: the item's keys follow
wait_for "Title:  Instructions" 20
sed -i 's/^Title: .*/Title: Watched Title/' "$issue/articles/04-instructions.txt"
second=$(wait_reader "$first")
kill -0 "$first" 2>/dev/null && fail "the old reader still runs"
sleep 2
keys Space
wait_for "Title:  Watched Title" 20
[ -d "$work/cache/zib/preview" ] || fail "the scratch build is not under XDG_CACHE_HOME"
tm kill-server

# An unknown item: the list of items and status 2, before any reader starts.
XDG_CACHE_HOME="$work/cache" "$zibpack" preview "$issue" no-such-item >"$work/unknown.log" 2>&1 && fail "an unknown item previewed"
grep -qF "no item called 'no-such-item'" "$work/unknown.log" || { cat "$work/unknown.log" >&2; fail "no message for the unknown item"; }
grep -qF "  instructions" "$work/unknown.log" || fail "the items were not listed"
echo "preview e2e: passed"
