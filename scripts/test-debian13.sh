#!/usr/bin/env bash
# The Debian 13 leg of CI: in a trixie root made with debootstrap
# (scripts/debian13-root.sh, kept between runs under /var/cache/kivro-ci),
# the warnings-as-errors build and every test of it: unit tests, end-to-end
# tests in real windows, the package test (its .deb, lintian and
# hardening-check as Debian 13 has them), the media tests once more with
# each case shown (the recording that plays back among them), then a Release
# build (-O3, GCC 14), which only compiles. Runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== Debian 13: the root"
scripts/debian13-root.sh make
export KIVRO_JOBS=${KIVRO_JOBS:-$(nproc)}
scripts/debian13-root.sh run bash -c '
  set -euo pipefail
  echo "== Debian 13 $(cat /etc/debian_version): build and all tests"
  publisher=$(scripts/test-publisher.sh build-deb13)
  BUILD_DIR=build-deb13 scripts/build.sh -DKIVRO_WERROR=ON -DKIVRO_PUBLISHER_DIR="$publisher"
  ctest --test-dir build-deb13 -j"$KIVRO_JOBS" --output-on-failure --timeout 1500 --repeat until-pass:2
  echo "== Debian 13: the media tests again, in full, for the recording that plays back"
  ctest --test-dir build-deb13 -R "^e2e.media$" -V --timeout 600 --repeat until-pass:2 | grep -E "^[0-9]+: (test_|recorded|Ran|OK|FAILED)|tests passed"
  echo "== Debian 13: Release build"
  BUILD_DIR=build-deb13-release scripts/build.sh -DKIVRO_WERROR=ON -DCMAKE_BUILD_TYPE=Release
'
echo "Debian 13 leg passed"
