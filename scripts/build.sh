#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/); extra arguments go
# to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
# KIVRO_JOBS bounds the compile jobs (default: every core).
jobs=${KIVRO_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build_dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
# TARGETS (space-separated) builds only those, e.g. the fuzz targets.
if [ -n "${TARGETS:-}" ]; then
  # shellcheck disable=SC2086
  cmake --build "$build_dir" -j"$jobs" --target $TARGETS
else
  cmake --build "$build_dir" -j"$jobs"
fi
