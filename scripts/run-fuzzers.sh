#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for SECONDS each, a few at a
# time, each from its committed seed corpus (fuzz/<name>/corpus) when there
# is one. Fails when any target finds a crash.
#   scripts/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "$1" && pwd)
seconds=${2:-60}
parallel=$(nproc)  # each fuzzer is one process on one core
out=$build_dir/fuzz-runs
mkdir -p "$out"

mapfile -t targets < <(find "$build_dir/fuzz" -path '*/CMakeFiles' -prune -o -type f -executable -name '*fuzz*' -print | sort)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build_dir"; exit 1; }

run_one() {
  local target=$1 seconds=$2 out=$3
  local name; name=$(basename "$target")
  local work=$out/$name; rm -rf "$work"; mkdir -p "$work/corpus"
  # Seeds and a dictionary live beside the target's source, when it has them.
  local source; source=fuzz/$(basename "$(dirname "$target")")
  [ -d "$source/corpus" ] && cp -r "$source/corpus"/. "$work/corpus/"
  local dict=(); for d in "$source"/*.dict; do [ -f "$d" ] && dict=(-dict="$PWD/$d"); done
  if (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${dict[@]}" corpus >log 2>&1); then
    echo "fuzz $name: clean; $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$work/log")"
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/log"; return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
