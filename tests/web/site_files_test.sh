#!/usr/bin/env bash
# The site's files: making the site leaves in its folder exactly the listed files and the
# worker, whose list holds the same files; a file an older build left (a style sheet, a
# folder, a hidden file) goes; a listed file that is missing fails the build.
#
#   site_files_test.sh SCRIPT TEMPLATE
set -euo pipefail
script=$1 template=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

site=$work/site
mkdir -p "$site/old"
for f in index.html zib.js ZIBMAIN.wasm; do echo "$f" >"$site/$f"; done
echo stale >"$site/zib.css"
echo stale >"$site/old/zib.css"
echo stale >"$site/.hidden"
make_site() { cmake -DSITE="$site" -DTEMPLATE="$template" -DFILES="$1" -P "$script" >/dev/null; }

make_site index.html,zib.js,ZIBMAIN.wasm
got=$(cd "$site" && ls -A | sort | tr '\n' ' ')
[ "$got" = "ZIBMAIN.wasm index.html sw.js zib.js " ] || fail "the folder holds: $got"
listed=$(grep -o "'\./[^']*'" "$site/sw.js" | sort | tr '\n' ' ')
[ "$listed" = "'./' './ZIBMAIN.wasm' './index.html' './zib.js' " ] || fail "the worker lists: $listed"

# A changed file is a new version; the same files again are the same worker.
version() { grep -o "VERSION = '[0-9a-f]*'" "$site/sw.js"; }
before=$(version)
make_site index.html,zib.js,ZIBMAIN.wasm
[ "$(version)" = "$before" ] || fail "the same site got a new version"
echo changed >"$site/zib.js"
make_site index.html,zib.js,ZIBMAIN.wasm
[ "$(version)" != "$before" ] || fail "a changed file kept the version"

rm "$site/zib.js"
if make_site index.html,zib.js,ZIBMAIN.wasm 2>/dev/null; then fail "a missing file was not noticed"; fi
echo "site files: ok"
