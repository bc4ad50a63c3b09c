#!/usr/bin/env bash
# The 64-bit ARM build (NEON kernels): cross-compiled with Debian's
# g++-aarch64-linux-gnu, linked statically, and run under qemu-user. The
# whole test suite runs there, the programs the end-to-end tests start
# included (qemu registered with binfmt_misc, argv[0] preserved); two tests
# of the host rather than the program are left out: the address-space limit
# (qemu reserves its own) and the hidden /proc (qemu answers for
# /proc/self/exe itself). Then the ARM runemap must write the same bytes as
# the native one, output and notes, on the shared corpus, on random input
# and through several maps.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
[ -d /usr/src/googletest ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build-aarch64
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DRUNEMAP_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$build" -j2 2>&1 | grep -v "getaddrinfo" | tail -n 3

# Programs that the tests start are ARM programs too.
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
if [ -e "$binfmt/register" ] && [ ! -e "$binfmt/qemu-aarch64" ]; then
  printf '%s' ':qemu-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-aarch64:P' \
    >"$binfmt/register" || true
fi
# The exhaustive decoder tests run whole in the native suite; under the
# emulator (about 100 s each whole) every 4th input is checked, as the
# sanitizer run checks every 16th.
export RUNEMAP_TEST_SAMPLE=4
if "$build/bin/runemap" -8 /dev/null 2>/dev/null </dev/null; then
  echo "-- the whole suite under qemu-aarch64"
  ctest --test-dir "$build" -j2 --output-on-failure \
    -E 'RunningOutOfMemoryIsReported|WithoutProcTheDirectoryFixedAtBuildTimeIsUsed'
else
  # No binfmt_misc here: the tests that run in process (decoders against
  # their references, output tables, kernels, templates) still run.
  echo "-- no binfmt_misc: the in-process tests under qemu-aarch64"
  ctest --test-dir "$build" -j2 --output-on-failure \
    -R 'Decoder|Decoders|OutputTables|TableSink|PlainRun|Template|Utf7Oracle|Utf8Exhaustive|Utf8AgainstPython'
fi

echo "-- the same bytes as the native build"
native=build/bin/runemap
[ -x "$native" ] || { cmake -S . -B build >/dev/null && cmake --build build -j2 --target runemap maps; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
random.seed(20261212)
pieces = ["plain text ", "\n", "\xe9", "\u20ac", "\U0001F600", "\u4e2d\u6587", "+", "+-", "-",
          "\u041c\u043e\u0441\u043a\u0432\u0430", "\u00bd", "\u2260", "\x01", "\t"]
text = "".join(random.choice(pieces) for _ in range(200000))
raw = bytearray(text.encode("utf-8"))
for _ in range(5000):  # malformed sequences too
    raw[random.randrange(len(raw))] = random.randrange(256)
open(sys.argv[1] + "/random.txt", "wb").write(raw)
open(sys.argv[1] + "/random.utf7", "wb").write(text.encode("utf-7"))
PY
inputs=("$work/random.txt" "$work/random.utf7")
for f in ../shared/corpus/lipsum/*.txt ../shared/corpus/UTF-8-test.txt; do
  [ -f "$f" ] && inputs+=("$f")
done
compared=0
for input in "${inputs[@]}"; do
  for mode in -8 -7; do
    for maps in "" "-f ascii.map" "-f cp1251-translit.map" "-f html.map"; do
      # shellcheck disable=SC2086
      "$native" $mode -w $maps "$input" >"$work/native.out" 2>"$work/native.err"
      # shellcheck disable=SC2086
      qemu-aarch64 "$build/bin/runemap" $mode -w $maps "$input" >"$work/arm.out" 2>"$work/arm.err"
      cmp -s "$work/native.out" "$work/arm.out" && cmp -s "$work/native.err" "$work/arm.err" ||
        { echo "differs: runemap $mode -w $maps $input" >&2; exit 1; }
      compared=$((compared + 1))
    done
  done
done
echo "aarch64: the same output and notes as the native build in $compared runs"
