#!/usr/bin/env bash
# Builds the shell once per start-up outcome, with another panel URL, and runs
# the end-to-end checks of that outcome. One build directory serves all of
# them: after the first build only the generated settings source recompiles.
# The last is a build for panel developers, with the inspector on its keys.
#   run_variants.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# run_variant NAME URL [CMAKE_ARGUMENT...]: the arguments after the URL hold
# for this variant only; every other build is the shipped kind.
run_variant() {
  local name=$1 url=$2
  shift 2
  echo "== $name: KIVRO_PANEL_URL='$url' $*"
  cmake -S "$source_dir" -B "$build_dir" -G Ninja "${launcher[@]}" -DKIVRO_TESTS=OFF \
        "-DKIVRO_PANEL_URL=$url" -DKIVRO_DEVELOPER_TOOLS=OFF "$@" >/dev/null
  cmake --build "$build_dir" --target kivro_videoedit -j"$(nproc)" | tail -1
  KIVRO_E2E_VARIANT=$name KIVRO_SHELL_BINARY="$build_dir/src/shell/kivro_videoedit" \
    /usr/bin/python3 "$source_dir/tests/e2e/run.py" test_variants
}

run_variant fallback ""
run_variant invalid "https://"
run_variant dev-server "http://localhost:8080/app/videoedit?standalone=1"
run_variant developer-tools "http://localhost:8080/app/videoedit?standalone=1" -DKIVRO_DEVELOPER_TOOLS=ON
