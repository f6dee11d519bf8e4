#!/usr/bin/env bash
# Prints the publisher directory a test or demo build is configured with,
# making it first when it is missing:
#   scripts/test-publisher.sh BUILD_DIR
# Installers are started only when signed by the build's publisher setting.
# Test builds use keys made here once (kept, so re-runs stay incremental);
# the test and demo installers are signed with them. The keys are made in a
# .partial folder and renamed, so an interrupted run leaves no half publisher.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1/test-publisher
case $out in /*) ;; *) out=$PWD/$out ;; esac
if [ ! -d "$out/publisher" ]; then
  rm -rf "$out.partial"
  tests/fixtures/make-test-publisher.sh "$out.partial" >&2
  mv "$out.partial" "$out"
fi
echo "$out/publisher"
