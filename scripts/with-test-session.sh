#!/usr/bin/env bash
# Runs a command inside a private D-Bus session bus that has an unlocked keyring daemon on it,
# so the tests use a real secret store without reaching the user's own session or keyring.
#
#   scripts/with-test-session.sh COMMAND [ARGS...]
#
# The keyring lives in a temporary folder with a throw-away password and is removed afterwards.
# The command keeps the caller's environment; only DBUS_SESSION_BUS_ADDRESS points at the
# private bus. The command's exit status is the script's.
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

if [[ -z "${TESSUN_TEST_SESSION_BUS:-}" || "${TESSUN_TEST_SESSION_BUS}" != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    # dbus-run-session starts the private bus, runs this script again on it and stops the bus
    # when the script ends. The marker tells the second run that the bus is its own.
    exec dbus-run-session -- bash -c 'TESSUN_TEST_SESSION_BUS="$DBUS_SESSION_BUS_ADDRESS" exec "$0" "$@"' "$0" "$@"
fi

session_dir="$(mktemp -d "${TMPDIR:-/tmp}/tessun-test-session.XXXXXX")"
keyring_pid=""

cleanup() {
    if [[ -n "$keyring_pid" ]]; then
        kill "$keyring_pid" 2>/dev/null || true
        wait "$keyring_pid" 2>/dev/null || true
    fi
    rm -rf "$session_dir"
}
trap cleanup EXIT

mkdir -m 700 "$session_dir/home" "$session_dir/runtime"

# The daemon keeps its keyrings under the temporary HOME and its control socket under the
# temporary runtime folder; --unlock creates the "login" keyring with the password read from
# standard input and leaves it unlocked. Clients find it by its name on the bus.
printf '%s' "tessun-test-keyring" \
    | env HOME="$session_dir/home" \
          XDG_DATA_HOME="$session_dir/home/.local/share" \
          XDG_CONFIG_HOME="$session_dir/home/.config" \
          XDG_RUNTIME_DIR="$session_dir/runtime" \
          gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring_pid=$!

secret_service_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

for _ in $(seq 1 100); do
    secret_service_ready && break
    if ! kill -0 "$keyring_pid" 2>/dev/null; then
        echo "with-test-session: the keyring daemon did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if ! secret_service_ready; then
    echo "with-test-session: the keyring daemon did not appear on the session bus" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
