#!/usr/bin/env bash
# Benchmark smoke run: the benchmark once in quick mode (1 MB corpora), so
# that it keeps working. It fails only when the benchmark itself breaks (the
# build, a corpus, runemap's exit status or its output on a corpus slice),
# never on a speed figure.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash bench/run.sh --quick --build-dir "${RUNEMAP_BENCH_BUILD_DIR:-build-bench}"
