#!/bin/sh
# check_coverage.sh MAPS_DIR RUNEMAP RUNEFORM MAN_DIR
# The manual pages keep up with the programs: runemap.1 names every map file
# in MAPS_DIR, and each page names every option of its program's usage text.
maps=$1 runemap=$2 runeform=$3 man=$4
status=0
for map in "$maps"/*.map; do
  name=$(basename "$map")
  if ! grep -q "$name" "$man/runemap.1"; then
    echo "runemap.1 does not name $name"; status=1
  fi
done
for pair in "runemap:$runemap" "runeform:$runeform"; do
  page=${pair%%:*} program=${pair#*:}
  # The usage text lists each option as "-x" at the start of a line.
  options=$("$program" </dev/null 2>&1 | sed -n 's/^ *\(-[a-z0-9]\).*/\1/p')
  [ -n "$options" ] || { echo "no options in the usage text of $page"; status=1; }
  for option in $options; do
    if ! grep -q "^\.B[IR]* \\\\$option\\b" "$man/$page.1"; then
      echo "$page.1 has no entry for $option"; status=1
    fi
  done
done
exit $status
