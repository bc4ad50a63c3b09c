#!/usr/bin/env bash
# The build without vector kernels (-DRUNEMAP_SCALAR=ON), as on a target
# that has none: the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-scalar -DRUNEMAP_SCALAR=ON >/dev/null
cmake --build build-scalar -j2 | tail -n 1
ctest --test-dir build-scalar -j2 --output-on-failure | tail -n 3
