#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test:
#   1. the build with all tests (unit, end-to-end in real windows, variants)
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#   3. each libFuzzer target for a minute (FUZZ_SECONDS)
#   4. the platform-neutral core cross-compiled for Windows
#   5. a Release build and one with Debian's packaging flags: they only compile
#   6. on a Debian 12 host, the Debian 13 leg (scripts/test-debian13.sh): the
#      build with all tests, and a Release build, in a trixie root
# Warnings are errors in every one of these builds (KIVRO_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kivro-ccache}
# The build folders (build, build-sanitize, variant builds) share cached
# objects whatever folder they compile in.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1


echo "== build and all tests"
publisher=$(scripts/test-publisher.sh build)
BUILD_DIR=build scripts/build.sh -DKIVRO_WERROR=ON -DKIVRO_PUBLISHER_DIR="$publisher"
# A test that fails gets one more run (see docs/testing.md, "Second runs").
ctest --test-dir build -j"$jobs" --output-on-failure --timeout 1500 --repeat until-pass:2

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
BUILD_DIR=build-sanitize scripts/build.sh -DKIVRO_WERROR=ON -DKIVRO_SANITIZE=ON
ctest --test-dir build-sanitize -j"$jobs" --output-on-failure --timeout 900 -LE 'e2e|speech-real|package'

echo "== fuzzing"
CC=clang CXX=clang++ BUILD_DIR=build-fuzz TARGETS=fuzz_targets scripts/build.sh -DKIVRO_WERROR=ON -DKIVRO_FUZZ=ON -DKIVRO_TESTS=OFF
scripts/run-fuzzers.sh build-fuzz "${FUZZ_SECONDS:-60}"

echo "== the core cross-compiled for Windows"
KIVRO_JOBS=$jobs .ci/cross-windows.sh build-windows

echo "== Release build, and a build with Debian's packaging flags"
# What packagers do: -O3, and dpkg-buildflags' CFLAGS, CXXFLAGS, CPPFLAGS
# (fortify) and LDFLAGS. These build the shell and its tests; they run none.
BUILD_DIR=build-release scripts/build.sh -DKIVRO_WERROR=ON -DCMAKE_BUILD_TYPE=Release
(
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  BUILD_DIR=build-debian-flags scripts/build.sh -DKIVRO_WERROR=ON -DCMAKE_BUILD_TYPE=None
)

# A Debian 13 host has just run all of the above on Debian 13.
. /etc/os-release
if [ "${VERSION_ID:-}" != 13 ]; then
  scripts/test-debian13.sh
fi

echo "all checks passed"
