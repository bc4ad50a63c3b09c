#!/usr/bin/env bash
# Documentation: the manual pages pass mandoc's lint (style included) and
# groff's warnings. The main test run skips this check where neither tool
# is installed; here both are installed first if missing.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v mandoc >/dev/null || missing+=(mandoc)
command -v groff >/dev/null || missing+=(groff-base)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

sh man/lint.sh man/runemap.1 man/runeform.1 man/runemap.3
echo "manual pages: no findings"
