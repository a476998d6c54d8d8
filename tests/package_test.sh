#!/bin/sh
# Checks the Debian package without installing it: lintian finds no error
# or warning (those that stay are overridden in the package, each with its
# reason), the control fields and the contents are the expected ones, and the
# tree unpacked into a scratch root runs its launcher, whose player folder
# lies outside that tree. Usage: package_test.sh <quorvane_....deb>
set -eu
deb=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

lintian --fail-on error,warning "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
test "$(field Package)" = quorvane
test "$(field Section)" = games
test "$(field Architecture)" = "$(dpkg --print-architecture)"
depends=$(field Depends)
for p in console-data console-setup-linux libc6 libx11-6 libxext6 libxrender1 zlib1g; do
  case ", $depends," in *", $p "* | *", $p,"*) ;; *) echo "Depends lacks $p: $depends"; exit 1 ;; esac
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$scratch/files"
{
  echo /usr/games/quorvane
  echo /usr/libexec/quorvane/quorvane
  echo /usr/share/applications/quorvane.desktop
  echo /usr/share/doc/quorvane/changelog.Debian.gz
  echo /usr/share/doc/quorvane/copyright
  echo /usr/share/games/quorvane/server.ini
  for n in 16 32 48 64 128 256; do echo "/usr/share/icons/hicolor/${n}x${n}/apps/quorvane.png"; done
  echo /usr/share/lintian/overrides/quorvane
  echo /usr/share/man/man6/quorvane.6.gz
  echo /usr/share/metainfo/org.quorvane.quorvane.metainfo.xml
} | sort >"$scratch/expected"
diff "$scratch/expected" "$scratch/files"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quorvane.desktop"
test "$(grep '^Exec=' "$root/usr/share/applications/quorvane.desktop")" = "Exec=/usr/games/quorvane
Exec=/usr/games/quorvane --continue"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.quorvane.quorvane.metainfo.xml"
fi
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/quorvane.6.gz" >"$scratch/manual" 2>"$scratch/man-errors"
if [ -s "$scratch/man-errors" ]; then cat "$scratch/man-errors"; exit 1; fi
grep -q '/usr/share/games/quorvane/server.ini' "$scratch/manual"

find "$root" | sort >"$scratch/before"
XDG_DATA_HOME="$scratch/xdg" "$root/usr/games/quorvane" --version >"$scratch/version"
grep -qx "$root/usr/libexec/quorvane/quorvane 0.4.6" "$scratch/version"
cmp "$scratch/xdg/quorvane/data/server.ini" "$root/usr/share/games/quorvane/server.ini"
find "$root" | sort | diff "$scratch/before" -
echo "package ok: $(wc -c <"$deb") bytes, Depends: $depends"
