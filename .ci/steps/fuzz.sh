#!/usr/bin/env bash
# CI step: each fuzz target for 15 seconds from its seed corpus (the
# regression cases included), then the limits on hostile input, scaled down.
# Any finding fails the step. Installs clang and its fuzzer runtime, and
# /usr/bin/time, where the machine lacks them.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v clang++ >/dev/null || missing+=(clang)
command -v clang++ >/dev/null &&
  [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ||
  missing+=(libclang-rt-14-dev)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

echo "-- fuzz targets, 15 s each"
fuzz/run.sh -t 15

echo "-- limits on hostile input (scaled down)"
[ -x build/bin/runemap ] || { cmake -S . -B build && cmake --build build -j2 --target runemap; }
fuzz/limits.sh -q -b build/bin/runemap
