#!/usr/bin/env bash
# Installs what is needed, builds everything in a Debug build (JUCE's assertions and leak
# detector on) and runs the whole test suite through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_TEST_BUILD_DIR:-$root/build-tests}"
jobs="${TESSUN_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSUN_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"

cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
