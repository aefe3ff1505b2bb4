#!/usr/bin/env bash
# Builds what it needs and writes pictures of the window in its main states (the opening size,
# the limits, results, packs, filters, pop-ups, sign-in, downloads) into build/screenshots/.
# The window talks to a local catalogue service of its own; without a display it runs on a
# virtual one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_BUILD_DIR:-$root/build}"
jobs="${TESSUN_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$jobs" --target tessun_screenshots

out="$build/screenshots"
mkdir -p "$out"
cd "$build"
TESSUN_SCREENSHOT_DIR="$out" "$root/scripts/with-test-session.sh" \
    "$root/scripts/with-test-display.sh" "$build/tests/tessun_screenshots" "$@"
echo "Screenshots: $out"
ls "$out"
