#!/bin/sh
# The layer check: every folder of src/ is a layer, and a unit may include
# only its own folder and the layers below it. Fails on an upward include, on
# folders that include each other in a cycle, on a folder missing from the
# order, and on an X11 header outside src/platform/x11/. Each folder below
# src/platform/ is a backend: a leaf that only its own files and the
# program's start-up (src/app/main.cpp) include; the layers never pick one.
#   layer_check.sh SRC_DIR LAYER...   (the layers bottom first)
set -eu
src=$1
shift
order="$*"

{
  find "$src" -mindepth 1 -maxdepth 1 -type d | sort | while read -r dir; do
    echo "folder ${dir##*/}"
  done
  find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort | while read -r file; do
    rel=${file#"$src"/}
    grep -n '^[[:space:]]*#[[:space:]]*include' "$file" | while IFS= read -r line; do
      printf 'include %s %s\n' "$rel" "$line"
    done
  done
} | awk -v order="$order" '
BEGIN {
  n = split(order, layers, " ")
  for (i = 1; i <= n; ++i) rank[layers[i]] = i
  failed = 0
}
function fail(text) { print text; failed = 1 }
$1 == "folder" {
  if (!($2 in rank)) fail("src/" $2 "/ is not in the layer order (" order ")")
  next
}
$1 == "include" {
  file = $2
  split(file, parts, "/")
  from = parts[1]
  line = $0
  sub(/^include [^ ]+ /, "", line)
  number = line
  sub(/:.*/, "", number)
  text = line
  sub(/^[0-9]+:/, "", text)
  backend = ""
  if (from == "platform" && parts[3] != "") backend = parts[2]
  if (text ~ /<X11\//) {
    if (backend != "x11") fail("src/" file ":" number ": an X11 header outside src/platform/x11/: " text)
    next
  }
  if (text !~ /"[^"]*\/[^"]*"/) next   # a header of its own folder, or a system one
  target = text
  sub(/^[^"]*"/, "", target)
  sub(/".*/, "", target)
  split(target, wanted, "/")
  if (wanted[1] == "platform" && wanted[3] != "" && wanted[2] != backend && file != "app/main.cpp")
    fail("src/" file ":" number ": includes the backend src/platform/" wanted[2] \
         "/, which only the start-up of the program may pick: " text)
  sub(/\/.*/, "", target)
  if (target == from || !(from in rank)) next
  if (!(target in rank)) {
    fail("src/" file ":" number ": includes " target "/, which is not a layer")
    next
  }
  edge[from, target] = 1
  if (rank[target] > rank[from])
    fail("src/" file ":" number ": upward include: " from " (layer " rank[from] \
         ") includes " target " (layer " rank[target] "): " text)
}
END {
  # Folders that reach each other through includes form a cycle.
  for (k = 1; k <= n; ++k)
    for (i = 1; i <= n; ++i)
      for (j = 1; j <= n; ++j)
        if ((layers[i], layers[k]) in edge && (layers[k], layers[j]) in edge)
          edge[layers[i], layers[j]] = 1
  for (i = 1; i <= n; ++i)
    for (j = i + 1; j <= n; ++j)
      if ((layers[i], layers[j]) in edge && (layers[j], layers[i]) in edge)
        fail("include cycle between src/" layers[i] "/ and src/" layers[j] "/")
  if (!failed) print "layers hold: " order
  exit failed
}'
