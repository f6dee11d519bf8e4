#!/usr/bin/env bash
# Installs what is needed, builds the shell, and opens it on the bundled demo
# panel. Without a display it runs on a virtual one and prints the path of a
# screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
build_dir=${BUILD_DIR:-build}

# Installers are started only when signed by the build's publisher setting.
# Test builds use keys made here once (kept, so re-runs stay incremental);
# the test and demo installers are signed with them.
test_publisher() {  # BUILD_DIR: prints the publisher directory to build with
  local out=$1/test-publisher
  case $out in /*) ;; *) out=$PWD/$out ;; esac
  if [ ! -d "$out/publisher" ]; then
    rm -rf "$out.partial"
    tests/fixtures/make-test-publisher.sh "$out.partial" >&2
    mv "$out.partial" "$out"
  fi
  echo "$out/publisher"
}

publisher=$(test_publisher "$build_dir")
BUILD_DIR=$build_dir scripts/build.sh -DKIVRO_PUBLISHER_DIR="$publisher"
exec /usr/bin/python3 demo/run.py "$build_dir/src/shell/kivro_videoedit" "$@"
