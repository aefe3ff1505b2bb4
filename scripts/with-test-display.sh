#!/usr/bin/env bash
# Runs a command with an X display: the caller's when DISPLAY is set, else a private virtual
# one (Xvfb) with a window manager (twm), which JUCE needs for windows, menus and pop-ups. The
# window tests put nothing on the desktop unless a pop-up needs it; those that drive the pointer
# or need the keyboard focus run each on a display of their own (tests/support/TestMain.cpp).
# twm puts no frame or title bar on the windows: it moves a frame whenever JUCE sends a
# window's bounds again, and a moved frame closes the window's call-out boxes.
#
#   scripts/with-test-display.sh COMMAND [ARGS...]
set -euo pipefail

if [[ $# -eq 0 ]]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

if [[ -n "${DISPLAY:-}" ]]; then
    exec "$@"
fi

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

# shellcheck source=virtual-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"
if ! start_virtual_display 1600x1200 frameless; then
    echo "with-test-display: the virtual display did not start: $virtual_display_error" >&2
    exit 1
fi

# The command, too, ends with this script: nothing it started is left without its display.
status=0
(_virtual_display_exec_tied "$@") || status=$?
exit "$status"
