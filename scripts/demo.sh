#!/usr/bin/env bash
# Installs what is needed, builds the plug-in (Release) against the local catalogue service,
# installs the VST3 bundle into ~/.vst3, starts the service on 127.0.0.1 and then the Standalone
# app. Without a display the app runs under a virtual X server. The service stops with the app.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_BUILD_DIR:-$root/build}"
jobs="${TESSUN_JOBS:-$(nproc)}"
port="${TESSUN_DEMO_PORT:-8765}"
service_url="http://127.0.0.1:$port"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSUN_SERVICE_URL="$service_url"
cmake --build "$build" -j "$jobs" --target Tessun_VST3 Tessun_Standalone tessun_service
echo "VST3 installed: $HOME/.vst3/Talvoren Tessun.vst3"

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

"$build/service/tessun-service" --port "$port" &
pids+=($!)
echo "Catalogue service: $service_url (demo account demo@talvoren.test / tessun-demo)"

app="$build/Tessun_artefacts/Release/Standalone/Talvoren Tessun"

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:97
    Xvfb "$DISPLAY" -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    twm >/dev/null 2>&1 &
    pids+=($!)
    echo "No display: running on virtual display $DISPLAY"
fi

"$app"
