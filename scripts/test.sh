#!/usr/bin/env bash
# Installs what is needed, builds everything in a Debug build (JUCE's assertions and leak
# detector on) and runs the whole test suite through CTest, including the test that drives the
# real Standalone window (scripts/drive-window.sh, screenshots in build-tests/window-drive/).
# Then the Windows plug-in is cross-built with its test programs (scripts/windows-build.sh, in
# build-windows) and they run under wine (scripts/windows-test.sh); TESSUN_WINDOWS=OFF skips that.
# Then the same suite runs again in a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer (which also builds the fuzz targets and replays their corpora), the
# threaded suites in a ThreadSanitizer build, and every fuzz target for TESSUN_FUZZ_SECONDS (60)
# seconds. TESSUN_SANITIZERS=OFF skips those stages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_TEST_BUILD_DIR:-$root/build-tests}"
jobs="${TESSUN_JOBS:-$(nproc)}"
# Test builds never name a host outside this machine. The unit tests start local services of
# their own on free ports and point the window at them; only the driven window test
# (scripts/drive-window.sh) starts the service on this fixed, otherwise unused loopback port, so
# the Standalone app that the build makes finds it.
test_service_url="http://127.0.0.1:47391"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSUN_BUILD_BENCHMARKS=OFF \
    -DTESSUN_COPY_PLUGIN=OFF -DTESSUN_SERVICE_URL="$test_service_url"
cmake --build "$build" -j "$jobs"

cd "$build"
# The stored-token tests need a secret service: the tests run on a private session bus with a
# throw-away keyring, never the user's own. The window tests need an X display: a virtual one
# unless the caller has a display.
test_session=("$root/scripts/with-test-session.sh" "$root/scripts/with-test-display.sh")
"${test_session[@]}" ctest --output-on-failure -j "$jobs" --timeout 600

if [[ "${TESSUN_WINDOWS:-ON}" == "ON" ]]; then
    windows_build="${TESSUN_WINDOWS_BUILD_DIR:-$root/build-windows}"
    TESSUN_JOBS="$jobs" "$root/scripts/windows-build.sh" "$windows_build"
    TESSUN_JOBS="$jobs" TESSUN_TEST_BUILD_DIR="$build" "$root/scripts/windows-test.sh" "$windows_build"
fi

[[ "${TESSUN_SANITIZERS:-ON}" == "ON" ]] || exit 0

# Sanitizer builds: clang, the Debug configuration, no Standalone app and no benchmarks. One
# AddressSanitizer + UndefinedBehaviorSanitizer build carries the fuzzers' coverage instrumentation
# too, so JUCE is compiled once for both; the ThreadSanitizer build compiles only the unit tests.
asan_build="${TESSUN_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_build="${TESSUN_TSAN_BUILD_DIR:-$root/build-tsan}"
sanitizer_settings=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSUN_BUILD_BENCHMARKS=OFF
                    -DTESSUN_COPY_PLUGIN=OFF -DTESSUN_SERVICE_URL="$test_service_url")

CC=clang CXX=clang++ cmake -S "$root" -B "$asan_build" "${sanitizer_settings[@]}" \
    -DTESSUN_SANITIZE=address,undefined -DTESSUN_FUZZ=ON
cmake --build "$asan_build" -j "$jobs" --target tessun_tests tessun_host_tests tessun_fuzzers
(cd "$asan_build" && "${test_session[@]}" ctest --output-on-failure -j "$jobs" --timeout 600)

CC=clang CXX=clang++ cmake -S "$root" -B "$tsan_build" "${sanitizer_settings[@]}" \
    -DTESSUN_SANITIZE=thread
cmake --build "$tsan_build" -j "$jobs" --target tessun_tests
(cd "$tsan_build" && "${test_session[@]}" ctest --output-on-failure -j "$jobs" --timeout 600)

"$root/scripts/fuzz.sh" "${TESSUN_FUZZ_SECONDS:-60}" "$asan_build"
