#!/usr/bin/env bash
# Installs what is needed, builds everything in a Debug build (JUCE's assertions and leak
# detector on) and runs the whole test suite through CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_TEST_BUILD_DIR:-$root/build-tests}"
jobs="${TESSUN_JOBS:-$(nproc)}"
# Test builds never name a host outside this machine; the tests start their own local service.
test_service_url="http://127.0.0.1:9"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSUN_BUILD_BENCHMARKS=OFF \
    -DTESSUN_COPY_PLUGIN=OFF -DTESSUN_SERVICE_URL="$test_service_url"
cmake --build "$build" -j "$jobs"

cd "$build"
# The stored-token tests need a secret service: the tests run on a private session bus with a
# throw-away keyring, never the user's own.
"$root/scripts/with-test-session.sh" ctest --output-on-failure -j "$jobs" --timeout 600
