#!/bin/sh
# The manual page renders without a warning, and every option that --help
# prints is the tag of an entry in it, so an option added later without its
# entry fails here. Usage: manual_test.sh <quorvane> <quorvane.6>
set -eu
program=$1
page=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

groff -ww -man -Tutf8 "$page" >/dev/null 2>"$scratch/groff"
if [ -s "$scratch/groff" ]; then cat "$scratch/groff"; exit 1; fi
MANWIDTH=80 man --warnings -l "$page" >/dev/null 2>"$scratch/man"
if [ -s "$scratch/man" ]; then cat "$scratch/man"; exit 1; fi

# Plain ASCII, so that an escaped minus and a hyphen both read as '-'.
groff -man -Tascii -P-cbou "$page" >"$scratch/text" 2>/dev/null
# An option line of the help is one tab, then the forms joined by ", ".
tab=$(printf '\t')
"$program" --help | grep "^$tab-" | sed "s/^$tab//; s/, /\n/g" | sed 's/ .*//' >"$scratch/options"
test "$(wc -l <"$scratch/options")" -ge 10
status=0
while read -r option; do
  # An entry's tag starts at the indent of the section text.
  if ! grep -Eq -- "^       ($option|[^ ].*, $option)( |,|\$)" "$scratch/text"; then
    echo "the manual page has no entry for $option"
    status=1
  fi
done <"$scratch/options"
exit $status
