#!/usr/bin/env bash
# The runemap benchmark in one command; see bench/README.md.
#   bench/run.sh            full figures (takes a few minutes)
#   bench/run.sh --quick    small corpora, as CI runs it
#   bench/run.sh --help     all options
set -euo pipefail
exec python3 "$(dirname "$0")/bench.py" "$@"
