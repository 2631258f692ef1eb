#!/usr/bin/env bash
# An issue made from a folder of its own, outside the tree, as a newcomer makes one:
#  1. `zibpack new` copies the issue; built with -DZIB_CONTENT it comes out byte for byte as
#     the tree's own (ZIB1.DAT and both picture sets) and `zibpack check` finds it clean.
#  2. A picture replaced by a PNG, the main screen by an .ans from an ANSI editor (SAUCE,
#     comments, iCE colours), an article changed: it builds (the iCE screen reported), and the
#     reader in tmux shows the new screen, the article and the PNG picture.
#     `zibpack new` from that folder starts issue three.
#     Issue 2 has its own number and season (the frame checked against them, the page title,
#     zib --help and the desktop entry), a renamed menu item, a longer article given more room
#     and its own opening picture (the icon, whole; the window's grab); an older copy put back
#     is seen.
#  3. A broken PNG fails the build, names the file, and leaves the staged issue as it was (or
#     leaves it empty, when nothing had been staged).
# Usage: content_e2e.sh SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/lib.sh" content
export LC_ALL=C.UTF-8
src=$(cd "$1" && pwd)
main_build=$(cd "$2" && pwd)
issue=$work/issue-two
build=$work/build
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

build_issue() {
  cmake --build "$build" -j"$jobs" >"$work/build.log" 2>&1
}

# 1. The starter folder, unchanged, builds the same issue as the tree.
"$main_build/tools/zibpack/zibpack" new "$issue" >"$work/new.log" || { cat "$work/new.log" >&2; fail "zibpack new"; }
for f in manifest README.md screens/main.scr articles/03-welcome.txt pictures/chrome-ant.png; do
  [ -f "$issue/$f" ] || fail "zibpack new left out $f"
done
"$main_build/tools/zibpack/zibpack" new "$issue" 2>/dev/null && fail "zibpack new wrote into a folder that is not empty"
cmake -S "$src" -B "$build" -DZIB_CONTENT="$issue" -DZIB_TESTS=OFF -DZIB_WEB=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure"; }
build_issue || { tail -n 40 "$work/build.log" >&2; fail "the starter folder does not build"; }
if grep -E "warning|error" "$work/build.log" | grep -E "zibpack|picgen" >&2; then fail "the starter folder builds with warnings"; fi
cmp "$build/issue/ZIB1.DAT" "$main_build/issue/ZIB1.DAT" || fail "the starter's ZIB1.DAT differs from the tree's"
for s in a b; do
  cmp "$build/content/pictures_$s.bin" "$main_build/content/pictures_$s.bin" ||
    fail "the starter's picture set $s differs from the tree's"
done
"$build/tools/zibpack/zibpack" check "$build/issue/ZIB1.DAT" >"$work/check.log" || { cat "$work/check.log" >&2; fail "zibpack check"; }

# 2. A PNG picture, an .ans main screen and a new article.
cp "$src/tests/e2e/fixtures/red-blue.png" "$issue/pictures/red-blue.png"
sed -i 's|^picture B1 .*|picture B1 pictures/red-blue.png|' "$issue/manifest"
{
  printf '\e[0m\e[2J\e[1;1H\e[1;33;44m  ZIB ISSUE TWO  \e[0m\r\n'
  printf '\e[24;30H\e[5;41m iCE \e[0m'
  # Ctrl-Z, a comment block and the SAUCE record (128 bytes), as an ANSI editor saves them.
  perl -e 'print "\x1a", "COMNT", sprintf("%-64s", "Drawn for the content test");
           print "SAUCE00", sprintf("%-35s%-20s%-20s%-8s", "Issue two", "Tester", "ZIB", "19940401"),
                 pack("V", 0), pack("CC", 1, 1), pack("vvvv", 80, 25, 0, 0), pack("CC", 1, 1),
                 sprintf("%-22s", "IBM VGA");'
} >"$issue/screens/main.ans"
sed -i 's|^screen *screens/main.scr |screen  screens/main.ans |' "$issue/manifest"
grep -q "screens/main.ans" "$issue/manifest" || fail "the manifest has no main screen line to change"
cp -a "$issue/articles/03-welcome.txt" "$work/welcome-as-copied.txt"
printf 'Title: Welcome !\nAuthor: A. Newcomer\n\nThis is issue two, made in a folder of its own.\n' >"$issue/articles/03-welcome.txt"
# Issue 2 of its own: its number and season, a renamed menu item, a longer article, its own
# opening picture. The frame still says issue 1 and the longer article does not fit its old
# room: both stop the build and say what to do.
sed -i 's/^issue 1$/issue 2/; s/^season .*/season "Winter 1993"/; s|^picture A1 .*|picture A1 pictures/red-blue.png|' "$issue/manifest"
sed -i 's/^\(article articles\/05-greets.txt .*item\) "Greets"$/\1 "Hellos"/' "$issue/manifest"
grep -q 'item "Hellos"$' "$issue/manifest" || fail "the manifest has no Greets item to rename"
{
  printf 'Title: Disclaimer\nAuthor: A. Newcomer\n\n'
  for i in $(seq 1 40); do printf 'Line %d of the longer disclaimer.\n' "$i"; done
} >"$issue/articles/06-disclaimer.txt"
build_issue && fail "an article over its room built"
need=$(sed -n 's/.*06-disclaimer.txt): [0-9]* bytes over its span.*span \([0-9]*\)$/\1/p' "$work/build.log" | head -1)
[ -n "$need" ] || { cat "$work/build.log" >&2; fail "the longer article's error gives no span"; }
sed -i "s|^\(article articles/06-disclaimer.txt *span\) [0-9]*|\1 $need|" "$issue/manifest"
build_issue && fail "a frame of issue 1 built as issue 2"
grep -qF "(screens/frame.scr): says \"issue 1\"" "$work/build.log" || { cat "$work/build.log" >&2; fail "the frame's issue was not checked"; }
sed -i 's/issue 1/issue 2/; s/spring 1993/winter 1993/' "$issue/screens/frame.scr"
build_issue || { tail -n 40 "$work/build.log" >&2; fail "the changed issue does not build"; }
grep -qF "(screens/main.ans): " "$work/build.log" && grep -qF " saved)" "$work/build.log" ||
  { cat "$work/build.log" >&2; fail "the .ans screen's saving was not reported"; }
# The icon is the issue's own opening picture, whole: red on the left, blue on the right,
# transparent above and below.
pixels=$(convert "$build/zib.png" -format '%[pixel:p{8,64}] %[pixel:p{119,64}] %[fx:p{64,4}.a]' info:)
case "$pixels" in
  "srgba(255,0,0,1) srgba(0,0,255,1) 0"|"red blue 0"|"srgb(255,0,0) srgb(0,0,255) 0") ;;
  *) fail "the icon is not the issue's opening picture, whole: $pixels" ;;
esac
# Installed, zib and its desktop entry name issue 2.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
"$work/prefix/bin/zib" --help | grep -qF "Reads issue 2 (Winter 1993) of the ZIB disk magazine" || fail "zib --help: $("$work/prefix/bin/zib" --help | sed -n 3p)"
grep -qx "Comment=Read issue 2 (Winter 1993) of the ZIB disk magazine, as a VGA screen showed it" \
  "$work/prefix/share/applications/zib.desktop" || fail "the desktop entry: $(grep ^Comment "$work/prefix/share/applications/zib.desktop")"
grep -qF "(screens/main.ans): drawn with iCE colours (SAUCE): 5 cell(s)" "$work/build.log" ||
  { cat "$work/build.log" >&2; fail "the iCE screen was not reported"; }
"$build/tools/zibpack/zibpack" check "$build/issue/ZIB1.DAT" >"$work/check.log" || { cat "$work/check.log" >&2; fail "zibpack check of the new issue"; }

# Issue three starts from issue two: the .ans screen and the PNG come along. A source named by
# an absolute path (or one that leads out of the folder) is refused with its line, and no folder
# is made.
sed -i "s|^article articles/04-instructions.txt|article $issue/articles/04-instructions.txt|" "$issue/manifest"
! "$main_build/tools/zibpack/zibpack" new "$work/issue-three" "$issue" >"$work/new.log" 2>&1 || fail "zibpack new took an absolute source path"
line=$(grep -n "^article $issue/articles/04-instructions.txt" "$issue/manifest" | cut -d: -f1)
grep -qF "manifest, line $line: $issue/articles/04-instructions.txt: an absolute path" "$work/new.log" || { cat "$work/new.log" >&2; fail "the absolute path was not named with its line"; }
[ ! -e "$work/issue-three" ] || fail "a refused zibpack new left a folder"
sed -i "s|^article $issue/articles/04-instructions.txt|article articles/04-instructions.txt|" "$issue/manifest"
"$main_build/tools/zibpack/zibpack" new "$work/issue-three" "$issue" >"$work/new.log" || { cat "$work/new.log" >&2; fail "zibpack new from issue two"; }
for f in screens/main.ans pictures/red-blue.png articles/04-instructions.txt; do
  cmp "$work/issue-three/$f" "$issue/$f" || fail "issue three's $f is not issue two's"
done

# The reader in tmux, from the new issue folder.
cd "$build/issue"
tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e -c "$build/issue" \
  "printf 'the shell before the reader\n'; until [ -e $work/go ]; do sleep 0.05; done; ./ZIBMAIN; echo \"EXIT=\$?\" >$work/status; sleep 60"
wait_for "the shell before the reader"   # seen before the reader starts, which wipes it
touch "$work/go"
sleep 2
keys Space                      # past the opening picture
wait_for "ZIB ISSUE TWO" 20
wait_for "Welcome !"
keys Enter                      # Notes, item 1
wait_for "made in a folder of its own"
wait_for "A. Newcomer"
wait_for "issue 2 ∙ winter 1993"    # the frame of issue 2
keys Escape
wait_for "Hellos"                # the renamed item of Notes
keys Down Down Down Enter        # Notes, item 4: the longer article
wait_for "Line 1 of the longer disclaimer."
keys End
wait_for "Line 40 of the longer disclaimer."
keys Escape
wait_for "Welcome !"
keys Left Left                  # round the bar to VGA Art
wait_for "Chrome Ant"
keys Down Down Enter            # item 3: picture B1, now the PNG
# The picture is red on its left half and blue on its right, in 256 colours or RGB.
red='(38|48);(5;196|2;255;0;0)m'
blue='(38|48);(5;21|2;0;0;255)m'
deadline=$((SECONDS + 15))
until tm capture-pane -p -e -t e2e | sed -n 12p | grep -qE "$red.*$blue"; do
  [ $SECONDS -lt $deadline ] || { tm capture-pane -p -e -t e2e | sed -n 12p | cat -v >&2; fail "no red-blue picture"; }
  sleep 0.2
done
keys Space
wait_for "Chrome Ant"
keys Escape                     # quit: the closing picture, then the shell
sleep 2
keys Space
wait_exit 0
tm kill-server
cd "$work"

# In a window under Xvfb, issue 2 opens with its own opening picture: the window's grab matches
# the picture as picpng of this build draws it.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null &&
   [ -x "$main_build/tests/window_check" ]; then
  "$build/tools/picpng/picpng" A 1 "$work/opening.png" >/dev/null || fail "picpng A 1"
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  (cd "$build/issue" && DISPLAY=:$(head -1 "$work/display") ZIB_HOST=window ZIB_SHOTS="$work" \
     exec ./ZIBMAIN >"$work/window.out" 2>&1) &
  reader=$!
  win=""
  for _ in $(seq 300); do
    win=$(DISPLAY=:$(head -1 "$work/display") xdotool search --onlyvisible --name '^ZIB$' 2>/dev/null | head -1) || true
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { kill "$reader" "$xvfb" 2>/dev/null; fail "no window: $(cat "$work/window.out")"; }
  shown=""
  for _ in $(seq 100); do
    DISPLAY=:$(head -1 "$work/display") import -window "$win" "$work/grab.png" 2>/dev/null &&
      "$main_build/tests/window_check" match "$work/grab.png" "$work/opening.png" >/dev/null && { shown=yes; break; }
    sleep 0.3
  done
  kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true
  [ -n "$shown" ] || fail "the window never showed issue 2's opening picture"
fi

# An older copy of a file put back (cp -a keeps its time) is seen by its contents.
cp -a "$work/welcome-as-copied.txt" "$issue/articles/03-welcome.txt"
build_issue || { tail -n 40 "$work/build.log" >&2; fail "the issue with the older copy does not build"; }
grep -qaF "made in a folder of its own" "$build/issue/ZIB1.DAT" && fail "the older copy put back was not seen"

# The web page of issue 2 carries its title, when Emscripten is there to build it.
if command -v emcc >/dev/null; then
  cmake -S "$src" -B "$build" -DZIB_WEB=ON >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure the web site"; }
  cmake --build "$build" -j"$jobs" --target zib_web >"$work/web.log" 2>&1 || { tail -n 40 "$work/web.log" >&2; fail "the web site does not build"; }
  grep -qF "<title>ZIB Issue 2</title>" "$build/web/site/index.html" || fail "the page title: $(grep '<title>' "$build/web/site/index.html")"
fi

# 3. A content error stops the build before anything is staged.
sums() { (cd "$build/issue" && md5sum ZIBMAIN ZIB1.DAT ZIB2.DAT ZIB3.DAT); }
before=$(sums)
printf 'Title: Welcome !\nAuthor: A. Newcomer\n\nA changed article that must not be staged.\n' >"$issue/articles/03-welcome.txt"
printf 'not a picture' >"$issue/pictures/dog.png"
build_issue && fail "a broken PNG built"
grep -qF "$issue/pictures/dog.png: not a PNG file" "$work/build.log" || { cat "$work/build.log" >&2; fail "the error does not name the file"; }
[ "$(sums)" = "$before" ] || fail "the staged issue changed after a content error"
ls "$build/issue" | grep -v -E '^(ZIBMAIN|ZIB[123]\.DAT|ITEMS\.TXT)$' && fail "something else was left in the issue folder"
# With nothing staged yet (as on a first build), nothing is staged at all.
rm -f "$build/issue"/*
build_issue && fail "a broken PNG built"
[ -z "$(ls -A "$build/issue")" ] || fail "a failed build staged $(ls "$build/issue" | tr '\n' ' ')"

echo "content e2e: passed"
