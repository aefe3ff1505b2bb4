#!/usr/bin/env bash
# Runs the Windows build's test programs under wine: the processor and catalogue suites
# (tessun_tests.exe), and the hosting test (tessun_host_tests.exe), which loads the Windows
# bundle through JUCE's VST3 hosting as a Windows DAW does, last of all with its window on a
# virtual display, where a screenshot of it is taken.
#
#   scripts/windows-test.sh [BUILD_DIR]       BUILD_DIR defaults to build-windows
#
# Everything runs in a wine prefix of the build's own, made afresh each run (BUILD_DIR/wine), with
# a throw-away home and profile: downloads and Credential Manager entries never reach the user's.
# wine needs no display (its null graphics driver) except for the window test. The local
# services and the MP3 and Windows Media fixtures come from the test bridge, a Linux program of
# the Linux test build (TESSUN_TEST_BUILD_DIR, default build-tests; built here when missing).
# Output of each program goes to BUILD_DIR/wine/logs/ (never through a pipe: the wineserver
# would hold it open), the screenshot to BUILD_DIR/window-screenshot.png. Every wine process of
# the prefix, and the bridge with its services, end with this script. TESSUN_JOBS sets how many
# programs run side by side (default: one per core, at most 4).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build-windows}" && pwd)"
linux_build="${TESSUN_TEST_BUILD_DIR:-$root/build-tests}"
jobs="${TESSUN_JOBS:-$(nproc)}"
(( jobs <= 4 )) || jobs=4

tests_exe="$build/tests/tessun_tests.exe"
host_exe="$build/tests/host/tessun_host_tests_artefacts/Release/tessun_host_tests.exe"
for program in "$tests_exe" "$host_exe"; do
    if [[ ! -f "$program" ]]; then
        echo "windows-test: $program is not built: run scripts/windows-build.sh first" >&2
        exit 1
    fi
done

bridge="$linux_build/tests/tessun_test_bridge"
if [[ ! -x "$bridge" ]]; then
    if [[ ! -f "$linux_build/CMakeCache.txt" ]]; then
        cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSUN_BUILD_BENCHMARKS=OFF \
            -DTESSUN_COPY_PLUGIN=OFF -DTESSUN_SERVICE_URL="http://127.0.0.1:47391"
    fi
    cmake --build "$linux_build" -j "$(nproc)" --target tessun_test_bridge
fi

wine_dir="$build/wine"
logs="$wine_dir/logs"
export WINEPREFIX="$wine_dir/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer at the prefix's first start
export HOME="$wine_dir/home"
export TESSUN_THROWAWAY_PROFILE=1
# Never the user's own screen: the window test makes a virtual display of its own.
unset DISPLAY
bridge_pid=""

cleanup() {
    WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    if [[ -n "$bridge_pid" ]]; then
        kill "$bridge_pid" 2>/dev/null || true
        wait "$bridge_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# A fresh prefix: nothing an earlier run stored (credentials, downloads) is found again.
wineserver -k 2>/dev/null || true
rm -rf "$wine_dir"
mkdir -p "$logs" "$HOME"
started=$SECONDS
wineboot -i > "$logs/wineboot.txt" 2>&1
# X11 when a display is set (the window test), otherwise the null driver, whose windows and
# message loop work without one.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f > "$logs/registry.txt" 2>&1
# A crash prints its backtrace into the program's log and ends the program, with no dialog that
# would wait for a click.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >> "$logs/registry.txt" 2>&1
wineserver -w
echo "windows-test: wine prefix made in $((SECONDS - started)) s"

"$bridge" > "$logs/bridge.txt" 2>&1 &
bridge_pid=$!
for _ in $(seq 1 600); do
    grep -q '^Listening on ' "$logs/bridge.txt" 2>/dev/null && break
    kill -0 "$bridge_pid" 2>/dev/null || break
    sleep 0.1
done
bridge_address="$(sed -n 's/^Listening on //p' "$logs/bridge.txt")"
if [[ -z "$bridge_address" ]]; then
    echo "windows-test: the test bridge did not start:" >&2
    cat "$logs/bridge.txt" >&2
    exit 1
fi
export TESSUN_TEST_BRIDGE="$bridge_address"

# Runs one program under wine with its output in a log of its own; its status is the program's.
run_logged() {
    local name="$1"
    shift
    local status=0
    "$@" > "$logs/$name.txt" 2>&1 || status=$?
    return "$status"
}

failed=()
report() {
    local name="$1" status="$2"
    local summary
    summary="$(grep -E '^\[  (PASSED|FAILED|SKIPPED) |tests? from .* ran' "$logs/$name.txt" | tail -n 4 || true)"
    if [[ "$status" -eq 0 ]] && grep -q '^\[  PASSED  \]' "$logs/$name.txt"; then
        echo "windows-test: $name passed: $(grep -E '^\[==========\] [0-9]+ tests? from' "$logs/$name.txt" | tail -n 1)"
    else
        echo "windows-test: $name FAILED (status $status)"
        echo "$summary"
        grep -E '^\[  FAILED  \]|Failure$|error:' "$logs/$name.txt" | head -n 40 || true
        failed+=("$name")
    fi
}

# The suites, in shards side by side, beside the hosting test without its window.
started=$SECONDS
pids=()
names=()
for (( shard = 0; shard < jobs; shard++ )); do
    name="tessun_tests-shard$shard"
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard run_logged "$name" wine "$tests_exe" &
    pids+=($!)
    names+=("$name")
done
run_logged tessun_host_tests wine "$host_exe" --gtest_filter='-HostWindow*' &
pids+=($!)
names+=(tessun_host_tests)

for index in "${!pids[@]}"; do
    status=0
    wait "${pids[$index]}" || status=$?
    report "${names[$index]}" "$status"
done
echo "windows-test: suites and hosting test in $((SECONDS - started)) s"

# The window, once, on a virtual display of its own (X11 driver): the editor as the Windows
# host opens it, a search typed into it, its results painted, a picture taken by the test.
wineserver -k 2>/dev/null || true
started=$SECONDS
status=0
# (drive Z: is this machine's root under wine)
TESSUN_WINDOW_SCREENSHOT="Z:$build/window-screenshot.png" \
    "$root/scripts/with-test-display.sh" bash -c \
    '"$@" > "'"$logs"'/tessun_host_tests-window.txt" 2>&1; status=$?; wineserver -k 2>/dev/null; exit $status' \
    _ wine "$host_exe" --gtest_filter='HostWindow*' || status=$?
report tessun_host_tests-window "$status"
echo "windows-test: window test in $((SECONDS - started)) s; screenshot $build/window-screenshot.png"

if (( ${#failed[@]} > 0 )); then
    echo "windows-test: FAILED: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
echo "windows-test: all passed"
