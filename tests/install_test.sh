#!/bin/sh
# Installs the build into a scratch prefix and runs the installed launcher:
# it must make the per-user directory, seed server.ini, and run the game from
# there (which, without a display, fails with status 1).
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -x "$scratch/prefix/bin/quorvane"
desktop-file-validate "$scratch/prefix/share/applications/quorvane.desktop"
status=0
env -u DISPLAY HOME="$scratch/home" XDG_DATA_HOME= "$scratch/prefix/bin/quorvane" \
  >"$scratch/out" 2>"$scratch/err" || status=$?
test "$status" -eq 1
grep -q "cannot open the X display" "$scratch/err"
cmp "$scratch/home/.local/share/quorvane/data/server.ini" \
    "$scratch/prefix/share/quorvane/data/server.ini"
test -d "$scratch/home/.local/share/quorvane/shots"
XDG_DATA_HOME="$scratch/xdg" "$scratch/prefix/bin/quorvane" --version | grep -q " 0.4.6$"
test -f "$scratch/xdg/quorvane/data/server.ini"
echo "install ok"
