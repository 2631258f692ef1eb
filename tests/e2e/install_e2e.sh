#!/usr/bin/env bash
# The issue as installed: `cmake --install` into a scratch prefix, then the zib launcher, started
# from another folder, runs the reader from share/zib through the opening picture to the menu
# and out again with status 0; `zib --help` names the keys.
# Usage: install_e2e.sh BUILD_DIR
. "$(dirname "$0")/lib.sh" install t
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)

# A window's screenshot left in the issue folder (Ctrl+F5 under an older ./run) is not the issue's.
stray="$build/issue/zib-install-test-$$.png"
printf 'not the issue' >"$stray"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { rm -f "$stray"; cat "$work/install.log" >&2; fail "install"; }
rm -f "$stray"
[ ! -e "$work/prefix/share/zib/$(basename "$stray")" ] || fail "a stray file of build/issue was installed"
for f in LICENSE LICENSE.content THIRD-PARTY.md CREDITS; do
  [ -s "$work/prefix/share/doc/zib/$f" ] || fail "no share/doc/zib/$f"
done
grep -qF "CC BY-SA 4.0" "$work/prefix/share/doc/zib/CREDITS" || fail "the credits do not credit the font"
version=$("$work/prefix/bin/zib" --version) || fail "zib --version failed"
grep -qF "Credits and licences: $work/prefix/share/doc/zib" <<<"$version" || fail "zib --version: $version"
for f in ZIBMAIN ZIB2.DAT ZIB3.DAT; do
  [ -x "$work/prefix/share/zib/$f" ] || fail "share/zib/$f is not an installed program"
done
[ -f "$work/prefix/share/zib/ZIB1.DAT" ] || fail "no share/zib/ZIB1.DAT"
[ -x "$work/prefix/bin/zib" ] || fail "no bin/zib"
# The web site, when the build makes it: the page, its worker, manifest and icon, and every
# program's module.
if [ -d "$build/web/site" ]; then
  for f in index.html zib.js zib-text.js sw.js manifest.webmanifest favicon.png ITEMS.TXT ZIB1.DAT \
           ZIBMAIN.mjs ZIBMAIN.wasm ZIB2.DAT.mjs ZIB2.DAT.wasm ZIB3.DAT.mjs ZIB3.DAT.wasm CREDITS.txt LICENSE.txt LICENSE.content.txt; do
    [ -f "$work/prefix/share/zib/web/$f" ] || fail "no share/zib/web/$f"
  done
fi

help=$("$work/prefix/bin/zib" --help) || fail "zib --help failed"
for want in "Usage: zib" "Left/Right" "Up/Down" "Enter, Space" "Escape" "PgUp/PgDn" "Home/End" \
            "right button" "ZIB_NOMOUSE" "ZIB_PICTURES" "ZIB_BLINK"; do
  grep -qF -- "$want" <<<"$help" || fail "zib --help does not mention '$want'"
done

# wait_until COMMAND...: polls for up to 15 s.
wait_until() {
  local end=$((SECONDS + 15))
  until "$@"; do
    [ $SECONDS -lt $end ] || fail "waited for: $*"
    sleep 0.05
  done
}
viewer() { local r; r=$(pgrep -x ZIBMAIN -P "$(tm display -p -t t '#{pane_pid}')") && pgrep -P "$r" >/dev/null; }
no_viewer() { ! viewer; }
menu() { tm capture-pane -p -t t | sed -n 3p | grep -qE 'Notes.*Software Reviews.*Programming.*Art Talk.*VGA Art.*QUIT'; }
ended() { [ -e "$work/status" ]; }

mkdir -p "$work/elsewhere"
cat >"$work/run.sh" <<RUN
cd '$work/elsewhere'
unset COLORTERM ZIB_NOMOUSE ZIB_PICTURES
printf 'before zib\n'
'$work/prefix/bin/zib'; echo \$? > '$work/status'
exec sleep 100000
RUN
tm -f /dev/null start-server \; set -g default-terminal tmux-256color \; set -s escape-time 10 \; \
  set -g status off \; new-session -d -x 80 -y 25 -s t "bash '$work/run.sh'"
wait_until viewer
tm send-keys -t t Space
wait_until no_viewer
wait_until menu
tm send-keys -t t Right
wait_until sh -c "tm() { env -u TMUX tmux -L '$sock' \"\$@\"; }; tm capture-pane -p -t t | grep -qF 'Norton 6.01'"
tm send-keys -t t Escape
wait_until viewer
tm send-keys -t t Space
wait_until ended
[ "$(cat "$work/status")" = 0 ] || fail "zib ended with status $(cat "$work/status")"
wait_until sh -c "env -u TMUX tmux -L '$sock' capture-pane -p -t t | head -1 | grep -qx 'before zib'"
echo "install e2e: passed"
