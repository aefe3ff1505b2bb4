#!/usr/bin/env bash
# Installs what is needed, builds the plug-in (Release), installs the VST3 bundle into ~/.vst3
# and starts the Standalone app. Without a display it runs under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_BUILD_DIR:-$root/build}"
jobs="${TESSUN_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs" --target Tessun_VST3 Tessun_Standalone
echo "VST3 installed: $HOME/.vst3/Talvoren Tessun.vst3"

app="$build/Tessun_artefacts/Release/Standalone/Talvoren Tessun"

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:97
    Xvfb "$DISPLAY" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    sleep 1
    twm >/dev/null 2>&1 &
    echo "No display: running on virtual display $DISPLAY"
fi

"$app"
