#!/usr/bin/env bash
# The build without vector kernels (-DRUNEMAP_SCALAR=ON), as on a target
# that has none: every kernel form is tested against the byte-by-byte one in
# every build already, so here the program and the tests that run the
# decoders and the output through it (in process and end to end).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-scalar -DRUNEMAP_SCALAR=ON >/dev/null
cmake --build build-scalar -j2 --target runemap maps runemap_unit_tests runemap_e2e_tests \
  runemap_docs_e2e_tests | tail -n 1
ctest --test-dir build-scalar -j2 --output-on-failure \
  -R 'Decoder|Decoders|OutputTables|TableSink|PlainRun|Template|Utf7Oracle|Utf8AgainstPython|CommandLine|Output\.|DefaultTables|Utf8Input|Utf7Input|Warnings|Summary|ExitStatus|MapFiles|MixedInput|Readme|SplitInput' \
  | tail -n 3
