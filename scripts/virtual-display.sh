# shellcheck shell=bash
# Sourced by the scripts that need a virtual X display.
#
#   start_virtual_display WIDTHxHEIGHT [frameless]
#
# Starts Xvfb on a free display number with twm on it, adds both processes to the caller's `pids`
# array (the caller stops them), exports DISPLAY and returns once twm manages the screen: a window
# mapped before that would get no frame, and the focus would not follow the pointer. With
# "frameless", twm places new windows by itself and adds no frame or title bar (for an app window
# that has its own). Returns 1 when Xvfb does not start or twm does not take the screen.
start_virtual_display() {
    local geometry="$1" style="${2:-}"
    local display_file number children twmrc=""

    # -displayfd reports the number of a display that was free, so parallel runs never collide.
    display_file="$(mktemp "${TMPDIR:-/tmp}/tessun-display.XXXXXX")"
    Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 1 400); do
        [[ -s "$display_file" ]] && break
        sleep 0.05
    done
    number="$(tr -d '\n' <"$display_file")"
    rm -f "$display_file"
    [[ -n "$number" ]] || return 1
    export DISPLAY=":$number"

    if [[ "$style" == frameless ]]; then
        twmrc="$(mktemp "${TMPDIR:-/tmp}/tessun-twmrc.XXXXXX")"
        printf 'NoTitle\nBorderWidth 0\nRandomPlacement\nUsePPosition "on"\n' >"$twmrc"
        twm -f "$twmrc" >/dev/null 2>&1 &
    else
        twm >/dev/null 2>&1 &
    fi
    pids+=($!)

    # twm makes windows of its own once it has read its settings and taken the screen.
    local managed=1
    for _ in $(seq 1 400); do
        children="$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\([0-9]*\) child.*/\1/p')"
        if [[ "${children:-0}" -gt 0 ]]; then
            managed=0
            break
        fi
        sleep 0.05
    done
    [[ -z "$twmrc" ]] || rm -f "$twmrc"
    return "$managed"
}
