#!/usr/bin/env bash
# Runs the Windows build's test programs under wine: the processor and catalogue suites
# (tessun_tests.exe), then the hosting test (tessun_host_tests.exe), which loads the Windows
# bundle through JUCE's VST3 hosting as a Windows DAW does, on a virtual display where it also
# opens the window, types a search into it and takes a picture of it.
#
#   scripts/windows-test.sh [BUILD_DIR]       BUILD_DIR defaults to build-windows
#
# Every program runs in a wine prefix of its own, made afresh each run under BUILD_DIR/wine from
# one booted prefix: its profile (Downloads folder, Credential Manager) is a throw-away one that
# no other program and no user shares. The suites need no display (wine's null graphics driver);
# the hosting test, whose windows do, gets a virtual one. The local services and the MP3 and
# Windows Media fixtures come from the test bridge, a Linux program of the Linux test build
# (TESSUN_TEST_BUILD_DIR, default build-tests; built here when missing). Output of each program
# goes to BUILD_DIR/wine/logs/ (never through a pipe: a wineserver would hold it open), the
# screenshot to BUILD_DIR/window-screenshot.png. Every wineserver of these prefixes, and the
# bridge with its services, end with this script. TESSUN_JOBS sets how many shards of the suites
# run side by side (default: one per core, at most 4).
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
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer at a prefix's first start
export TESSUN_THROWAWAY_PROFILE=1
# Never the user's own screen: the hosting test gets a virtual display of its own.
unset DISPLAY
bridge_pid=""

end_wine() {
    for prefix in "$wine_dir"/prefix-*; do
        [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    done
}

cleanup() {
    end_wine
    if [[ -n "$bridge_pid" ]]; then
        kill "$bridge_pid" 2>/dev/null || true
        wait "$bridge_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# Fresh prefixes: nothing an earlier run stored (credentials, downloads) is found again.
[[ ! -d "$wine_dir" ]] || end_wine
rm -rf "$wine_dir"
mkdir -p "$logs"
started=$SECONDS
booted="$wine_dir/prefix-booted"
(
    export WINEPREFIX="$booted" HOME="$wine_dir/home-booted"
    mkdir -p "$HOME"
    wineboot -i > "$logs/wineboot.txt" 2>&1
    # X11 when a display is set (the hosting test), otherwise the null driver, whose windows and
    # message loop work without one.
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f > "$logs/registry.txt" 2>&1
    # A crash prints its backtrace into the program's log and ends the program, with no dialog
    # that would wait for a click.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >> "$logs/registry.txt" 2>&1
    wineserver -w
)
echo "windows-test: wine prefix made in $((SECONDS - started)) s"

# A copy of the booted prefix for one program, with a home of its own: the profile's folders that
# wine links into the home are plain folders of the copy instead.
make_prefix() {
    local name="$1"
    cp -a "$booted" "$wine_dir/prefix-$name"
    mkdir -p "$wine_dir/home-$name"
    for link in "$wine_dir/prefix-$name"/drive_c/users/*/*; do
        if [[ -L "$link" ]]; then
            rm "$link"
            mkdir "$link"
        fi
    done
}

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

# Runs a program under wine in the prefix of that name, its output in a log of that name; its
# status is the program's.
run_in_prefix() {
    local name="$1"
    shift
    local status=0
    WINEPREFIX="$wine_dir/prefix-$name" HOME="$wine_dir/home-$name" wine "$@" > "$logs/$name.txt" 2>&1 || status=$?
    WINEPREFIX="$wine_dir/prefix-$name" wineserver -k 2>/dev/null || true
    return "$status"
}

failed=()
report() {
    local name="$1" status="$2"
    if [[ "$status" -eq 0 ]] && grep -q '^\[  PASSED  \]' "$logs/$name.txt"; then
        echo "windows-test: $name passed: $(grep -E '^\[==========\] [0-9]+ tests? from' "$logs/$name.txt" | tail -n 1)"
        grep -E '^\[  SKIPPED \] [A-Za-z].* \([0-9]+ ms\)$' "$logs/$name.txt" | sed 's/^/windows-test:   /' || true
    else
        echo "windows-test: $name FAILED (status $status)"
        grep -E '^\[  FAILED  \] [A-Za-z]|Failure$|Unhandled' "$logs/$name.txt" | head -n 40 || true
        failed+=("$name")
    fi
}

# The suites, in shards side by side, with no display; the suite of windows runs on the display
# below.
window_suites='NativeWindowVisibility.*'
started=$SECONDS
pids=()
names=()
for (( shard = 0; shard < jobs; shard++ )); do
    name="tessun_tests-shard$shard"
    make_prefix "$name"
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard run_in_prefix "$name" "$tests_exe" --gtest_filter="-$window_suites" &
    pids+=($!)
    names+=("$name")
done
for index in "${!pids[@]}"; do
    status=0
    wait "${pids[$index]}" || status=$?
    report "${names[$index]}" "$status"
done
echo "windows-test: suites in $((SECONDS - started)) s"

# The suite of windows and the hosting test on a virtual display of their own (X11 driver): JUCE
# 7's Windows windows need a screen to open on, which wine's null driver does not offer them. The
# hosting test's window test types a search into the editor and leaves a picture of the window at
# BUILD_DIR/window-screenshot.png (drive Z: is this machine's root under wine).
started=$SECONDS
make_prefix tessun_tests-windows
make_prefix tessun_host_tests
export -f run_in_prefix
export wine_dir logs
status=0
TESSUN_WINDOW_SCREENSHOT="Z:$build/window-screenshot.png" \
    "$root/scripts/with-test-display.sh" bash -c '
        run_in_prefix tessun_tests-windows "$1" --gtest_filter="$3"
        echo $? > "$logs/tessun_tests-windows.status"
        run_in_prefix tessun_host_tests "$2"
        echo $? > "$logs/tessun_host_tests.status"' _ "$tests_exe" "$host_exe" "$window_suites" || status=$?
for name in tessun_tests-windows tessun_host_tests; do
    report "$name" "$(cat "$logs/$name.status" 2>/dev/null || echo "${status/#0/1}")"
done
echo "windows-test: windows and hosting test in $((SECONDS - started)) s; screenshot $build/window-screenshot.png"

if (( ${#failed[@]} > 0 )); then
    echo "windows-test: FAILED: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
echo "windows-test: all passed"
