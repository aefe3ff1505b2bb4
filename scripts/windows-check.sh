#!/usr/bin/env bash
# Compiles every C++ file of source/ for 64-bit Windows with mingw-w64, syntax only: no build here
# links the Windows version, so this is what compiles the JUCE_WINDOWS branches.
#
#   scripts/windows-check.sh [BUILD_DIR]      BUILD_DIR defaults to build-tests
#
# The core target's definitions, include folders and warning options come from
# BUILD_DIR/windows-check/, which CMake writes (cmake/TessunWindowsCheck.cmake). Files are found
# when the check runs, so new ones join without edits; headers are compiled through the files that
# include them. Fails on any error and on any warning located in our own sources; warnings inside
# JUCE are shown but not counted. TESSUN_JOBS sets the number of compiles side by side (default:
# one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-tests}"
settings="$build/windows-check"
compiler="${TESSUN_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
jobs="${TESSUN_JOBS:-$(nproc)}"

if ! command -v "$compiler" >/dev/null; then
    echo "windows-check: $compiler not found (package g++-mingw-w64-x86-64-posix, scripts/install-deps.sh)" >&2
    exit 1
fi
if [[ ! -f "$settings/definitions.txt" ]]; then
    echo "windows-check: $settings has no settings; configure $build with CMake first" >&2
    exit 1
fi

args=(-std=c++17 -fsyntax-only)
while IFS= read -r line; do [[ -z "$line" ]] || args+=("-D$line"); done < "$settings/definitions.txt"
while IFS= read -r line; do [[ -z "$line" ]] || args+=("-I$line"); done < "$settings/include-dirs.txt"
# Third-party headers count as system headers, as they do in the Linux build.
args+=(-isystem "$settings/include")
while IFS= read -r line; do [[ -z "$line" ]] || args+=("$line"); done < "$settings/warning-options.txt"
source_dir="$(< "$settings/source-dir.txt")"

mapfile -d '' -t files < <(find "$source_dir" -name '*.cpp' -print0 | sort -z)
if (( ${#files[@]} == 0 )); then
    echo "windows-check: no sources found in $source_dir" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%s\0' "${args[@]}" > "$work/args"

# One file: its diagnostics go to <index>.log, and <index>.ok marks a compile without errors.
compile_one() {
    local index="$1" file="$2" arguments
    mapfile -d '' -t arguments < "$work/args"
    if "$compiler" "${arguments[@]}" "$file" > "$work/$index.log" 2>&1; then
        : > "$work/$index.ok"
    fi
}
export -f compile_one
export compiler work

started=$SECONDS
for index in "${!files[@]}"; do
    printf '%s\0%s\0' "$index" "${files[$index]}"
done | xargs -0 -n 2 -P "$jobs" bash -c 'compile_one "$@"' _

failed=0
for index in "${!files[@]}"; do
    log="$work/$index.log"
    name="${files[$index]#"$source_dir"/}"
    own_warnings="$(awk -v ours="$source_dir/" 'index($0, ours) == 1 && index($0, ": warning: ") > 0' "$log" | wc -l)"

    if [[ ! -f "$work/$index.ok" ]]; then
        echo "windows-check: FAILED source/$name (errors)"
        failed=$((failed + 1))
    elif (( own_warnings > 0 )); then
        echo "windows-check: FAILED source/$name (warnings in our code: $own_warnings)"
        failed=$((failed + 1))
    elif [[ -s "$log" ]]; then
        echo "windows-check: source/$name has warnings outside our code"
    fi
    [[ ! -s "$log" ]] || cat "$log"
done

echo "windows-check: ${#files[@]} files, $failed failed, $((SECONDS - started)) s with $jobs jobs ($compiler)"
(( failed == 0 ))
