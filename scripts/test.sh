#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev faketime strace binkd crashmail clang libclang-rt-14-dev dpkg-dev file lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
fi

jobs=$(nproc)
# The trees of this command live in build-test/, apart from the build/ of an
# install, so that an install never meets an instrumented tree.
build=build-test/main
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"
(cd "$build" && ctest --output-on-failure -j"$jobs") | tee "$build/ctest.log"

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
asan=build-test/asan
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_SANITIZE=ON >/dev/null
cmake --build "$asan" -j"$jobs"
# faketime preloads its library ahead of the sanitizer runtime, which the
# runtime would otherwise refuse.
(cd "$asan" && ASAN_OPTIONS=verify_asan_link_order=0 ctest --output-on-failure -j"$jobs") |
  tee "$asan/ctest.log"

# Every fuzz target for 30 seconds on its corpus (clang, libFuzzer), all at
# once; the regressions of each target are replayed first.
fuzz=build-test/fuzz
CXX=clang++ cmake -S . -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_FUZZ=ON \
  -DVARNEK_TESTS=OFF >/dev/null
cmake --build "$fuzz" -j"$jobs"
mkdir -p "$fuzz/logs"
pids=()
targets=()
for source in fuzz/*_fuzz.cc; do
  target=$(basename "$source" _fuzz.cc)
  FUZZ_BUILD=$fuzz FUZZ_NO_BUILD=1 fuzz/run.sh "$target" 30 >"$fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
  targets+=("$target")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: $(grep -m1 'stat::number_of_executed_units' "$fuzz/logs/${targets[$i]}.log")"
  else
    echo "fuzz ${targets[$i]} FAILED:" >&2
    tail -n 40 "$fuzz/logs/${targets[$i]}.log" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1

# One closing line for both suites ("N tests failed out of M" from each).
total=0
for log in "$build/ctest.log" "$asan/ctest.log"; do
  count=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  total=$((total + ${count:-0}))
done
echo "fuzz targets run: ${#targets[@]}"
echo "tests: $total passed, 0 failed"
