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

secret_service_ready() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

# The daemon keeps its keyrings under the temporary HOME and its control socket under the
# temporary runtime folder; --unlock creates the "login" keyring with the password read from
# standard input and leaves it unlocked. Clients find it by its name on the bus. It ends with
# this script, even one that is killed. A busy machine can take tens of seconds to start it, so
# the wait lasts TESSUN_SESSION_WAIT_SECONDS (90) and a daemon that exits early is started once
# more; `start_keyring` sets `keyring_error` when it gives up.
start_keyring() {
    local limit="${TESSUN_SESSION_WAIT_SECONDS:-90}" deadline
    printf '%s' "tessun-test-keyring" \
        | env HOME="$session_dir/home" \
              XDG_DATA_HOME="$session_dir/home/.local/share" \
              XDG_CONFIG_HOME="$session_dir/home/.config" \
              XDG_RUNTIME_DIR="$session_dir/runtime" \
              setpriv --pdeathsig TERM -- \
              gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring_pid=$!
    deadline=$((SECONDS + limit))
    while ((SECONDS < deadline)); do
        secret_service_ready && return 0
        if ! kill -0 "$keyring_pid" 2>/dev/null; then
            keyring_error="the keyring daemon exited before it appeared on the session bus"
            wait "$keyring_pid" 2>/dev/null || true
            keyring_pid=""
            return 1
        fi
        sleep 0.1
    done
    secret_service_ready && return 0
    keyring_error="the keyring daemon did not appear on the session bus within ${limit} s"
    return 1
}

keyring_error=""
if ! start_keyring; then
    first_error="$keyring_error"
    if [[ -n "$keyring_pid" ]]; then
        kill "$keyring_pid" 2>/dev/null || true
        wait "$keyring_pid" 2>/dev/null || true
        keyring_pid=""
    fi
    if ! start_keyring; then
        echo "with-test-session: $first_error; tried again: $keyring_error" >&2
        exit 1
    fi
fi

status=0
"$@" || status=$?
exit "$status"
