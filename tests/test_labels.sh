#!/bin/sh
# The labels a test's source gives it, beyond its executable's: a line
# "// Labels: threads slow" in the comment right above a TEST or TEST_F gives
# them to that test, one in the file's opening comment to every TEST and
# TEST_F of the file. Writes the CTest properties of the tests so marked,
# and of every test when the executable has more than one label (the
# discovery keeps only the first of a list). Fails, and the build with it,
# when a test of a file that includes xvfb.h, which starts a server of its
# own, lacks the label x11: the stages choose their tests by it.
#   test_labels.sh OUTPUT "LABEL..." SOURCE...   (the executable's labels)
set -eu
out=$1
base=$2
shift 2
awk -v base="$base" '
function flush_labels(suite, name, extra,   all, n, i, parts) {
  all = base " " extra
  n = split(all, parts, " ")
  all = ""
  for (i = 1; i <= n; ++i) if (parts[i] != "") all = all (all == "" ? "" : ";") parts[i]
  printf "set_tests_properties([==[%s.%s]==] PROPERTIES LABELS \"%s\")\n", suite, name, all
}
BEGIN { baseCount = split(base, baseParts, " ") }
FNR == 1 { opening = 1; fileLabels = ""; above = ""; startsX = 0 }
/^#include[[:space:]]*"(x11\/)?xvfb\.h"|"Xvfb"/ { startsX = 1 }
/^\/\/ Labels:/ {
  text = $0
  sub(/^\/\/ Labels:/, "", text)
  if (opening) fileLabels = fileLabels " " text
  else above = above " " text
  next
}
/^\/\// { next }
{ opening = 0 }
/^TEST(_F)?\(/ {
  line = $0
  sub(/^TEST(_F)?\([[:space:]]*/, "", line)
  suite = line
  sub(/[[:space:]]*,.*/, "", suite)
  name = line
  sub(/^[^,]*,[[:space:]]*/, "", name)
  sub(/[[:space:]]*\).*/, "", name)
  if (startsX && (" " base " " fileLabels " " above " ") !~ / x11 /) {
    printf "%s: %s.%s starts an Xvfb but lacks the label x11\n", FILENAME, suite, name > "/dev/stderr"
    failed = 1
  }
  if (fileLabels != "" || above != "" || baseCount > 1) flush_labels(suite, name, fileLabels " " above)
}
{ above = "" }
END { exit failed }
' "$@" > "$out.new"
mv "$out.new" "$out"
