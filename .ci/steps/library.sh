#!/usr/bin/env bash
# librunemap as a user gets it: installed with cmake --install into a
# fresh prefix, the example C program (examples/c/convert.c) built against
# it through pkg-config (C99, warnings as errors) and through the CMake
# package (shared and static), each run on the sample and compared byte for
# byte with the program's output; only runemap_* symbols exported.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v cc >/dev/null || missing+=(gcc)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DRUNEMAP_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cmake --install "$work/build" >/dev/null

libdir=$(dirname "$(find "$prefix" -name runemap.pc)")/..
export PKG_CONFIG_PATH=$libdir/pkgconfig
export LD_LIBRARY_PATH=$libdir
cc -std=c99 -Wall -Wextra -Werror examples/c/convert.c $(pkg-config --cflags --libs runemap) \
  -o "$work/convert"
cmake -S examples/c -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/example" >/dev/null

expected=$("$prefix/bin/runemap" -8 -f ascii.map -f punct.map examples/sample.txt | od -c)
for program in "$work/convert" "$work/example/convert" "$work/example/convert_static"; do
  got=$("$program" ascii.map punct.map < examples/sample.txt 2>/dev/null | od -c)
  if [ "$got" != "$expected" ]; then
    echo "$program: output differs from runemap's" >&2
    exit 1
  fi
done
echo "example: the same output as runemap through pkg-config, the CMake package and the static library"

exported=$(nm -D --defined-only "$libdir"/librunemap.so.1 | awk '$2 == "T" || $2 == "D" || $2 == "B" {print $3}' | grep -v '^runemap_' || true)
if [ -n "$exported" ]; then
  echo "librunemap exports more than the C API:" >&2
  echo "$exported" >&2
  exit 1
fi
echo "librunemap exports only runemap_* ($(nm -D --defined-only "$libdir"/librunemap.so.1 | grep -c ' T runemap_') functions)"
