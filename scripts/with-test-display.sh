#!/usr/bin/env bash
# Runs a command with an X display: the caller's when DISPLAY is set, else a private virtual
# one (Xvfb) with a window manager (twm), which JUCE needs for windows, menus and pop-ups. The
# window tests put nothing on the desktop unless a pop-up needs it; those that drive the pointer
# or need the keyboard focus run each on a display of their own (tests/support/TestMain.cpp).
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

# -displayfd reports the number of a display that was free, so parallel runs never collide.
display_file="$(mktemp "${TMPDIR:-/tmp}/tessun-display.XXXXXX")"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
pids+=($!)

for _ in $(seq 1 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.05
done
number="$(tr -d '\n' < "$display_file")"
rm -f "$display_file"
if [[ -z "$number" ]]; then
    echo "with-test-display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"

twm >/dev/null 2>&1 &
pids+=($!)

# The command starts once twm manages the screen (it has made its own windows by then): a window
# mapped before that would be left without a frame and without the focus following the pointer.
for _ in $(seq 1 100); do
    children="$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\([0-9]*\) child.*/\1/p')"
    [[ "${children:-0}" -gt 0 ]] && break
    sleep 0.05
done

status=0
"$@" || status=$?
exit "$status"
