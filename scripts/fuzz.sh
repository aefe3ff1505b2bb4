#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time, starting from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS] [BUILD_DIR]
#
# SECONDS is the time per target (default 60). BUILD_DIR is a build configured with
# -DTESSUN_FUZZ=ON (default: build-asan beside this repository's scripts/). Targets run two at a
# time (TESSUN_FUZZ_JOBS). New inputs the fuzzers find go to BUILD_DIR/fuzz/found/<target>/,
# never into the seeds in fuzz/corpus/; a failing input is saved as
# BUILD_DIR/fuzz/artifacts/<target>-crash-... and the script fails. To keep a finding as a
# regression input, copy it into fuzz/corpus/<target>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
build="${2:-$root/build-asan}"
jobs="${TESSUN_FUZZ_JOBS:-2}"

list="$build/fuzz/fuzzers.txt"
if [[ ! -f "$list" ]]; then
    echo "fuzz.sh: $build is not a fuzz build (configure it with -DTESSUN_FUZZ=ON)" >&2
    exit 2
fi

mkdir -p "$build/fuzz/artifacts" "$build/fuzz/logs"

run_one() {
    local seconds="$1" build="$2" root="$3" name="$4" max_len="$5"
    local found="$build/fuzz/found/$name"
    local length=()
    if [[ "$max_len" -gt 0 ]]; then
        length=(-max_len="$max_len")
    fi
    mkdir -p "$found"
    if "$build/fuzz/tessun_fuzz_$name" "${length[@]}" \
            -max_total_time="$seconds" -seed="${TESSUN_FUZZ_SEED:-1}" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$build/fuzz/artifacts/$name-" \
            "$found" "$root/fuzz/corpus/$name" >"$build/fuzz/logs/$name.log" 2>&1; then
        echo "fuzz.sh: $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/logs/$name.log" | grep -o '[0-9]*$') runs, no finding"
    else
        echo "fuzz.sh: $name FAILED; the end of $build/fuzz/logs/$name.log:" >&2
        tail -n 60 "$build/fuzz/logs/$name.log" >&2
        return 1
    fi
}
export -f run_one

# Each line of the list: a target's name and its longest input (0: libFuzzer's choice).
grep -v '^\s*$' "$list" | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _ "$seconds" "$build" "$root"
