#!/usr/bin/env bash
# The Debian package as cpack makes it: its control fields (dpkg-deb --info), its files
# unpacked into a scratch root (dpkg-deb -x), and its zib started from another folder reads the
# issue in tmux through the opening picture to the menu and out with status 0. The web site's
# archive comes beside it when the build makes the site.
# Usage: deb_e2e.sh BUILD_DIR
. "$(dirname "$0")/lib.sh" deb
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in CPackConfig.cmake"
cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$work/pkg/zib_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/pkg")"

info=$(dpkg-deb --info "$deb")
for want in "Package: zib" "Version: $version" "Architecture: amd64" "Recommends: libsdl2-2.0-0" \
            "Depends: " "Description: "; do
  grep -qF "$want" <<<"$info" || fail "dpkg-deb --info lacks '$want'"
done
grep -q "^ Depends:.*libsdl2" <<<"$info" && fail "SDL2 is a dependency, not a recommendation"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/zib usr/bin/zibpack usr/share/zib/ZIBMAIN usr/share/zib/ZIB2.DAT usr/share/zib/ZIB3.DAT; do
  [ -x "$work/root/$f" ] || fail "the package has no program $f"
done
for f in usr/share/zib/ZIB1.DAT usr/share/applications/zib.desktop \
         usr/share/icons/hicolor/128x128/apps/zib.png usr/share/man/man1/zib.1 \
         usr/share/man/man1/zibpack.1 usr/share/doc/zib/LICENSE usr/share/doc/zib/LICENSE.content \
         usr/share/doc/zib/CREDITS usr/share/doc/zib/THIRD-PARTY.md; do
  [ -s "$work/root/$f" ] || fail "the package has no $f"
done
[ ! -e "$work/root/usr/share/zib/web" ] || fail "the web site is in the package"
grep -qx "Exec=\"/usr/bin/zib\" --window" "$work/root/usr/share/applications/zib.desktop" ||
  fail "the desktop entry does not start /usr/bin/zib: $(grep ^Exec "$work/root/usr/share/applications/zib.desktop")"
if command -v man >/dev/null; then
  man -l "$work/root/usr/share/man/man1/zib.1" 2>/dev/null | grep -q "ITEM" || fail "zib(1) does not read"
fi
if [ -d "$build/web/site" ]; then
  tar tzf "$work/pkg/zib-web-$version.tar.gz" >"$work/web.list" || fail "no web site archive"
  for f in index.html ZIBMAIN.wasm ZIB1.DAT CREDITS.txt LICENSE.txt LICENSE.content.txt; do
    grep -qx "zib-web-$version/$f" "$work/web.list" || fail "the web archive has no $f"
  done
fi

# The unpacked zib reads the issue from its own share/zib.
mkdir -p "$work/elsewhere"
cat >"$work/run.sh" <<RUN
cd '$work/elsewhere'
unset COLORTERM ZIB_NOMOUSE ZIB_PICTURES ZIB_HOST
printf 'before zib\n'
'$work/root/usr/bin/zib'; echo "EXIT=\$?" > '$work/status'
exec sleep 100000
RUN
tm -f "$work/tmux.conf" new-session -d -x 80 -y 25 -s e2e "bash '$work/run.sh'"
wait_for "before zib"
sleep 2
keys Space                      # past the opening picture
wait_for "Software Reviews" 20
keys Right
wait_for "Norton 6.01"
keys Escape
sleep 2
keys Space                      # past the closing picture
wait_exit 0
echo "deb e2e: passed"
