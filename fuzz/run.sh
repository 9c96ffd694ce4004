#!/usr/bin/env bash
# Runs one fuzz target for a given number of seconds: fuzz/run.sh <target> <seconds>
# Builds the clang build tree when needed (FUZZ_BUILD, default build-fuzz),
# starts from the committed seeds and regressions, keeps the grown corpus in
# the build tree and writes crashing inputs to <build>/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths given to a target are absolute: the targets work in a scratch directory.
root=$(pwd)

if [ $# -ne 2 ]; then
  echo "usage: fuzz/run.sh <target> <seconds>" >&2
  echo "targets: $(ls fuzz/*_fuzz.cc | sed 's|fuzz/||; s|_fuzz.cc||' | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
seconds=$2
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
binary=$build/fuzz/fuzz_$target

if [ ! -f "fuzz/${target}_fuzz.cc" ]; then
  echo "no fuzz target $target" >&2
  exit 2
fi
if [ ! -d "$build" ]; then
  CXX=${CXX:-clang++} cmake -S . -B "$build" -DVARNEK_FUZZ=ON -DVARNEK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# FUZZ_NO_BUILD=1 when the caller has built every target already.
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || cmake --build "$build" --target "fuzz_$target" -j"$(nproc)" >/dev/null

corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
seeds=("$root/fuzz/corpus/$target")
[ -d "fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")

# The regressions are replayed first: each must pass before new inputs count.
if [ -d "$root/fuzz/regressions/$target" ] && [ -n "$(ls -A "$root/fuzz/regressions/$target")" ]; then
  if ! replay=$("$binary" -rss_limit_mb=2048 -timeout=20 "$root/fuzz/regressions/$target"/* 2>&1); then
    echo "$replay" | tail -n 60
    exit 1
  fi
  echo "regressions of $target pass"
fi

exec "$binary" "$corpus" "${seeds[@]}" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=16384 \
  -artifact_prefix="$crashes/" -print_final_stats=1
