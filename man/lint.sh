#!/bin/sh
# Lints manual pages with mandoc (style warnings included) and with groff's
# warnings. Any message fails the check; with neither tool installed it
# exits 77, which the test suite reports as skipped.
status=0
linted=no
if command -v mandoc >/dev/null 2>&1; then
  linted=yes
  found=$(mandoc -T lint -W style "$@" 2>&1)
  if [ -n "$found" ]; then echo "$found"; status=1; fi
fi
if command -v groff >/dev/null 2>&1; then
  linted=yes
  for page in "$@"; do
    found=$(groff -t -man -ww -z "$page" 2>&1)
    if [ -n "$found" ]; then echo "$page: $found"; status=1; fi
  done
fi
if [ $linted = no ]; then
  echo "no manual page linter: install mandoc or groff"
  exit 77
fi
exit $status
