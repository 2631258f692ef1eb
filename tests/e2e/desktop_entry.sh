#!/usr/bin/env bash
# The desktop entry for install prefixes that hold the characters its Exec key escapes (", `,
# $, \, %, a space): desktop-file-validate passes it, and GLib's launcher (gio launch) starts
# the launcher at exactly that path.
# Usage: desktop_entry.sh SOURCE_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zib-desktop-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

n=0
for name in 'plain' 'with space' 'quote"d' 'dollar$HOME' 'back\slash' 'per%cent %u' 'back`tick`' \
            'all " $ \ % ` of them'; do
  n=$((n + 1))
  prefix="$work/$n/$name"
  mkdir -p "$prefix/bin"
  # A stand-in for the launcher that notes how it was started.
  printf '#!/bin/sh\nprintf "%%s\\n" "$0" "$@" >"%s/launched"\n' "$work/$n" >"$prefix/bin/zib"
  chmod +x "$prefix/bin/zib"
  entry="$work/$n/zib.desktop"
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DZIB_DESKTOP_IN="$src/scripts/zib.desktop.in" \
        -DZIB_DESKTOP_OUT="$entry" -DZIB_DESKTOP_BINDIR=bin -P "$src/scripts/desktop_entry.cmake"
  desktop-file-validate "$entry" || fail "$name: desktop-file-validate: $(grep ^Exec "$entry")"
  gio launch "$entry" || fail "$name: gio launch: $(grep ^Exec "$entry")"
  for _ in $(seq 100); do [ -s "$work/$n/launched" ] && break; sleep 0.05; done
  printf '%s\n' "$prefix/bin/zib" --window | cmp -s - "$work/$n/launched" ||
    fail "$name: started as $(cat "$work/$n/launched" 2>/dev/null), from $(grep ^Exec "$entry")"
done
