#!/usr/bin/env bash
# The Debian package: a Release build without the tests (GoogleTest and
# Python are hidden from CMake, so this also shows that installing needs
# neither), cpack -G DEB, and lintian on the package. Any error or warning
# fails the step. Installs lintian, and dpkg-dev for dpkg-shlibdeps (the
# package's Depends line), pkg-config and gcc where the machine lacks them.
#
# Then librunemap as a user gets it from the package: the example C program
# (examples/c/convert.c) built against it through pkg-config (C99, warnings
# as errors) and through the CMake package (shared and static), each run on
# the sample and compared byte for byte with the packaged program's output;
# only runemap_* symbols exported.
#
# Tags overridden on purpose, by packaging/lintian-overrides (installed as
# /usr/share/lintian/overrides/runemap, so lintian honours it anywhere):
#   national-encoding [usr/share/runemap/*.map]: the code-page map files
#     hold the raw bytes of their code page in the text of their symbol
#     lines; they are runemap's data, not text for people to read.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v lintian >/dev/null || missing+=(lintian)
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
command -v pkg-config >/dev/null || missing+=(pkg-config)
command -v cc >/dev/null || missing+=(gcc)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${RUNEMAP_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DRUNEMAP_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON
cmake --build "$build" -j2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

deb=$(ls "$build"/*.deb)
echo "-- lintian $deb"
lintian --fail-on error,warning --display-level '>=warning' "$deb"
echo "package: no lintian errors or warnings"

# Where /proc is missing (a chroot, some containers) the packaged program
# still looks for its maps in /usr/share/runemap/.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
if unshare --mount --propagation private true 2>/dev/null; then
  listing=$(unshare --mount --propagation private sh -c \
    'mount -t tmpfs none /proc && exec "$0" -l' "$unpacked/usr/bin/runemap" 2>&1 || true)
  case "$listing" in
    *'"/usr/share/runemap/"'*) echo "package: without /proc the maps are looked for in /usr/share/runemap/" ;;
    *) echo "package: without /proc: $listing" >&2; exit 1 ;;
  esac
fi

# ---- the library from the package ----
usr=$unpacked/usr
libdir=$(dirname "$(find "$usr" -name runemap.pc)")/..
export LD_LIBRARY_PATH=$libdir
example=$(mktemp -d)
trap 'rm -rf "$unpacked" "$example"' EXIT
PKG_CONFIG_PATH=$libdir/pkgconfig cc -std=c99 -Wall -Wextra -Werror examples/c/convert.c \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --define-variable=prefix="$usr" --cflags --libs runemap) \
  -o "$example/convert"
cmake -S examples/c -B "$example/cmake" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$example/cmake" >/dev/null
expected=$("$usr/bin/runemap" -8 -f ascii.map -f punct.map examples/sample.txt | od -c)
# By path: a static program cannot tell where the package's library is, so
# its map directory is the one fixed at build time (/usr/share/runemap/).
for program in "$example/convert" "$example/cmake/convert" "$example/cmake/convert_static"; do
  got=$("$program" "$usr/share/runemap/ascii.map" "$usr/share/runemap/punct.map" \
        < examples/sample.txt 2>/dev/null | od -c)
  if [ "$got" != "$expected" ]; then
    echo "$program: output differs from runemap's" >&2
    exit 1
  fi
done
"$example/convert" ascii.map </dev/null >/dev/null 2>&1 ||
  { echo "the shared library does not find ascii.map in its own map directory" >&2; exit 1; }
echo "library: the example writes what runemap writes, through pkg-config, the CMake package and the static library"

so=$(ls "$libdir"/librunemap.so.1)
exported=$(nm -D --defined-only "$so" | awk '$2 == "T" || $2 == "D" || $2 == "B" {print $3}' | grep -v '^runemap_' || true)
if [ -n "$exported" ]; then
  echo "librunemap exports more than the C API:" >&2
  echo "$exported" >&2
  exit 1
fi
echo "library: librunemap.so.1 exports only runemap_* ($(nm -D --defined-only "$so" | grep -c ' T runemap_') functions)"
