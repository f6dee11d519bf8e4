#!/usr/bin/env bash
# Installs what is needed, builds the shell, and opens it on the bundled demo
# panel. Without a display it runs on a virtual one and prints the path of a
# screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
BUILD_DIR=${BUILD_DIR:-build} scripts/build.sh
exec /usr/bin/python3 demo/run.py "${BUILD_DIR:-build}/src/shell/kivro_videoedit" "$@"
