#!/usr/bin/env bash
# The Debian package: a Release build without the tests (GoogleTest and
# Python are hidden from CMake, so this also shows that installing needs
# neither), cpack -G DEB, and lintian on the package. Any error or warning
# fails the step. Installs lintian, and dpkg-dev for dpkg-shlibdeps (the
# package's Depends line), where the machine lacks them.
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
