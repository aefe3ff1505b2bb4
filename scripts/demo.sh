#!/usr/bin/env bash
# The demo: installs what is needed, builds the plug-in (Release) against the local catalogue
# service, installs the VST3 bundle into ~/.vst3 for a DAW, starts the service (its demo catalogue
# and demo account) on 127.0.0.1 and opens the Standalone app, ready to search, audition, sign in
# and buy. Without a display the app runs on a virtual one (Xvfb with twm). Closing the app (or
# Ctrl+C) stops the service too.
#
#   TESSUN_DEMO_PORT   the service's port, built into the plug-in (default 8765)
#   TESSUN_BUILD_DIR   the build folder (default build/)
#   TESSUN_JOBS        parallel compile jobs (default one per core)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TESSUN_BUILD_DIR:-$root/build}"
jobs="${TESSUN_JOBS:-$(nproc)}"
port="${TESSUN_DEMO_PORT:-8765}"
service_url="http://127.0.0.1:$port"
say() { echo "demo: $*"; }

if [[ -z "${TESSUN_DEMO_BUS:-}" || "$TESSUN_DEMO_BUS" != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    "$root/scripts/install-deps.sh"

    # The plug-in talks to the address it was built with: the local service.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSUN_SERVICE_URL="$service_url" \
        -DTESSUN_COPY_PLUGIN=OFF
    cmake --build "$build" -j "$jobs" --target Tessun_VST3 Tessun_Standalone tessun_service

    # ~/.vst3 is where Linux hosts look for VST3 bundles; this build's bundle replaces any older one.
    mkdir -p "$HOME/.vst3"
    rm -rf "$HOME/.vst3/Talvoren Tessun.vst3"
    cp -R "$build/Tessun_artefacts/Release/VST3/Talvoren Tessun.vst3" "$HOME/.vst3/"

    # The app keeps its sign-in token in the desktop's secret store. Outside a desktop session
    # the demo runs on a session bus of its own with a throw-away keyring, which ends with it.
    if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
        exec env -u TESSUN_TEST_SESSION_BUS "$root/scripts/with-test-session.sh" \
            bash -c 'TESSUN_DEMO_BUS="$DBUS_SESSION_BUS_ADDRESS" exec "$0" "$@"' "$0" "$@"
    fi
fi

vst3="$HOME/.vst3/Talvoren Tessun.vst3"
app="$build/Tessun_artefacts/Release/Standalone/Talvoren Tessun"

pids=()
app_pid=""
work="$(mktemp -d "${TMPDIR:-/tmp}/tessun-demo.XXXXXX")"
cleanup() {
    # The app first, with an interrupt, on which it quits as from its close button.
    if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill -INT "$app_pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The service, with its demo catalogue and demo account; it prints one line once it listens.
"$build/service/tessun-service" --port "$port" >"$work/service.out" 2>"$work/service.err" &
service_pid=$!
pids+=("$service_pid")
for _ in $(seq 1 200); do
    grep -q '^Listening on ' "$work/service.out" && break
    if ! kill -0 "$service_pid" 2>/dev/null; then
        cat "$work/service.err" >&2
        say "the catalogue service could not start on port $port (is another demo running?)" >&2
        exit 1
    fi
    sleep 0.05
done
grep -q '^Listening on ' "$work/service.out" || { say "the catalogue service did not start" >&2; exit 1; }

if [[ -z "${DISPLAY:-}" ]]; then
    # A virtual display; twm places the window by itself and adds no frame (the app's window has
    # its own title bar).
    # shellcheck source=virtual-display.sh
    source "$root/scripts/virtual-display.sh"
    start_virtual_display 1400x1000 frameless || { say "the virtual display did not start: $virtual_display_error" >&2; exit 1; }
    virtual_display=1
fi

# The app plays through the default audio output. Sound hardware is an ALSA card, or a sound
# server (PulseAudio, PipeWire) that has one.
sound_output=0
grep -qs '^ *[0-9]' /proc/asound/cards && sound_output=1
for socket in "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}"/{pulse/native,pipewire-0}; do
    [[ -S "$socket" ]] && sound_output=1
done

cat <<EOF

Talvoren Tessun demo
  Catalogue service   $service_url (its demo catalogue: 600 samples in 36 packs)
  VST3 for your DAW   $vst3
  Standalone app      $app
  Sign in             with the service's demo account (100 credits):
                        e-mail    demo@talvoren.test
                        password  tessun-demo
  Saved files         $HOME/Downloads/Talvoren Sounds
EOF
if [[ -n "${TESSUN_DEMO_BUS:-}" ]]; then
    echo "  Sign-in token       no desktop session: kept in a throw-away keyring until the demo ends"
fi
if [[ -n "${virtual_display:-}" ]]; then
    echo "  Display             none found: the app runs on the virtual display $DISPLAY"
    echo "                      (a picture of it: DISPLAY=$DISPLAY import -window root demo.png)"
fi
if ((sound_output == 0)); then
    echo "  Sound               no sound hardware found: the default audio output has no device, so"
    echo "                      previews are fetched and shown as playing but not heard (and their"
    echo "                      progress stands still); everything else works"
fi
echo
say "close the app's window (or press Ctrl+C) to stop the demo"

"$app" &
app_pid=$!
app_status=0
wait "$app_pid" || app_status=$?
app_pid=""
say "the app has closed; the catalogue service stops"
exit "$app_status"
