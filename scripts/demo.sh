#!/usr/bin/env bash
# Installs what is needed, builds the shell, and opens it on the bundled demo
# panel. Without a display it runs on a virtual one and prints the path of a
# screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
build_dir=${BUILD_DIR:-build}


publisher=$(scripts/test-publisher.sh "$build_dir")
BUILD_DIR=$build_dir scripts/build.sh -DKIVRO_PUBLISHER_DIR="$publisher"
exec /usr/bin/python3 demo/run.py "$build_dir/src/shell/kivro_videoedit" "$@"
