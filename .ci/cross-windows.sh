#!/bin/sh
# Cross-compiles the platform-neutral core for 64-bit Windows with mingw-w64
# and links it, whole, into tools/core-link-check together with the
# executable's resources. Fails if the core reaches for platform code.
#   .ci/cross-windows.sh [BUILD_DIR]      (default: build-windows)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-windows"}

# The build runs one tool of its own, the permission resolver: build it for
# this machine first.
host="$build/host-tools"
cmake -S "$root" -B "$host" -DKIVRO_CORE_ONLY=ON -DKIVRO_TESTS=OFF >/dev/null
cmake --build "$host" -j"${KIVRO_JOBS:-8}" --target kivro-permission-resolve

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-w64.cmake" \
  -DKIVRO_PERMISSION_RESOLVER="$host/tools/permission-resolve/kivro-permission-resolve" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIVRO_CORE_ONLY=ON \
  -DKIVRO_WERROR=ON \
  -DKIVRO_TESTS=OFF
cmake --build "$build" -j"${KIVRO_JOBS:-8}"

exe="$build/tools/core-link-check/kivro_core_link_check.exe"
test -f "$exe"
# A PE32+ executable for the GUI or console subsystem with a resource section.
x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.rsrc'
file "$exe" | grep -q 'PE32+ executable'
echo "cross-compiled core links: $exe"
