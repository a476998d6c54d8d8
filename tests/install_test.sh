#!/bin/sh
# Installs the build into a scratch prefix and runs the installed launcher:
# it must make the per-user directory, seed server.ini, and run the game from
# there (which, without a display, fails with status 1). The desktop entry
# must start the launcher by its full path and find its icons; the manual
# page must name the installed files.
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
test -x "$scratch/prefix/bin/quorvane"
entry="$scratch/prefix/share/applications/quorvane.desktop"
desktop-file-validate "$entry"
test "$(grep '^Exec=' "$entry")" = "Exec=$scratch/prefix/bin/quorvane
Exec=$scratch/prefix/bin/quorvane --continue"
test "$(grep '^Icon=' "$entry")" = "Icon=quorvane"
# Each icon is a PNG of its directory's size: bytes 16..23 are the IHDR's
# width and height.
for n in 16 32 48 64 128 256; do
  icon="$scratch/prefix/share/icons/hicolor/${n}x${n}/apps/quorvane.png"
  test "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a
  test "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = \
       "0 0 $((n / 256)) $((n % 256)) 0 0 $((n / 256)) $((n % 256))"
done
# The manual is compressed and names the prefix it was installed to.
manual="$scratch/prefix/share/man/man6/quorvane.6.gz"
gzip -dc "$manual" | grep -qxF ".I \\%$scratch/prefix/share/quorvane/data/server.ini"
test -f "$scratch/prefix/share/metainfo/org.quorvane.quorvane.metainfo.xml"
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

# No HOME, or an empty one: the home comes from the password database, here
# a stand-in getent. A relative XDG_DATA_HOME is ignored, as XDG says.
mkdir "$scratch/bin" "$scratch/cwd"
printf '#!/bin/sh\necho "player:x:1000:1000::%s:/bin/sh"\n' "$scratch/pw" >"$scratch/bin/getent"
chmod +x "$scratch/bin/getent"
env -u HOME PATH="$scratch/bin:$PATH" "$scratch/prefix/bin/quorvane" --version | grep -q " 0.4.6$"
test -f "$scratch/pw/.local/share/quorvane/data/server.ini"
rm -rf "$scratch/pw"
(cd "$scratch/cwd" && HOME= XDG_DATA_HOME=rel PATH="$scratch/bin:$PATH" \
   "$scratch/prefix/bin/quorvane" --version) | grep -q " 0.4.6$"
test -f "$scratch/pw/.local/share/quorvane/data/server.ini"
test -z "$(ls -A "$scratch/cwd")"
# A data folder that cannot be made: one line naming it, status 1.
touch "$scratch/file"
status=0
XDG_DATA_HOME="$scratch/file" "$scratch/prefix/bin/quorvane" --version \
  >"$scratch/out" 2>"$scratch/err" || status=$?
test "$status" -eq 1
test "$(cat "$scratch/err")" = "quorvane: cannot make the data folder $scratch/file/quorvane"
test ! -s "$scratch/out"

# A staged install names the final prefix, not the staging directory; a
# prefix with a space is quoted, and the quoted line still runs the launcher.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix "/opt/my games" >/dev/null
staged="$scratch/stage/opt/my games/share/applications/quorvane.desktop"
desktop-file-validate "$staged"
test "$(grep '^Exec=' "$staged")" = 'Exec="/opt/my games/bin/quorvane"
Exec="/opt/my games/bin/quorvane" --continue'
cmake --install "$build" --prefix "$scratch/a b" >/dev/null
sed -n 's/^Exec=//p' "$scratch/a b/share/applications/quorvane.desktop" | while read -r exec_line; do
  XDG_DATA_HOME="$scratch/xdg2" sh -c "$exec_line --version" | grep -q " 0.4.6$"
done
echo "install ok"
