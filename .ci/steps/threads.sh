#!/usr/bin/env bash
# ThreadSanitizer over the library's tests: one set of tables shared by
# converters on eight threads (pages made on first use by whichever thread
# comes first), and every other C API test.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j2 --target capi_tests runemap maps | tail -n 1
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/bin/capi_tests 2>&1 | tail -n 3
