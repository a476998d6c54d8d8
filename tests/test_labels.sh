#!/bin/sh
# The labels a test's source gives it, beyond its executable's: a line
# "// Labels: threads slow" in the comment right above a TEST or TEST_F gives
# them to that test, one in the file's opening comment to every TEST and
# TEST_F of the file. Writes the CTest properties of the tests so marked.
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
FNR == 1 { opening = 1; fileLabels = ""; above = "" }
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
  if (fileLabels != "" || above != "") flush_labels(suite, name, fileLabels " " above)
}
{ above = "" }
' "$@" > "$out.new"
mv "$out.new" "$out"
