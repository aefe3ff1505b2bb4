# shellcheck shell=bash
# Sourced by the scripts that need a virtual X display.
#
#   start_virtual_display WIDTHxHEIGHT [frameless]
#
# Starts Xvfb on a free display number with twm on it, adds both processes to the caller's `pids`
# array (the caller stops them), exports DISPLAY and returns once twm manages the screen: a window
# mapped before that would get no frame, and the focus would not follow the pointer. With
# "frameless", twm places new windows by itself and adds no frame or title bar (for an app window
# that has its own). Returns 1 when Xvfb does not start or twm does not take the screen, with
# `virtual_display_error` saying which and how long it waited.
#
# A machine whose cores are all busy can take tens of seconds to start either program, so each
# wait lasts TESSUN_DISPLAY_WAIT_SECONDS (90). A failed start is tried again on a new display, up
# to three times: when many displays start and stop at once, a server that is going away can
# take a new one's socket with it, and twm then cannot connect. Both programs end with the
# shell that started them, even one that is killed.
virtual_display_error=""

# Runs a program that the kernel stops once this shell has gone.
_virtual_display_exec_tied() {
    if command -v setpriv >/dev/null 2>&1; then
        exec setpriv --pdeathsig TERM -- "$@"
    fi
    exec "$@"
}

# Stops the processes of a failed attempt and drops them from `pids`.
_virtual_display_stop() {
    local pid
    for pid in "$@"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    local kept=() p
    for p in "${pids[@]}"; do
        [[ " $* " == *" $p "* ]] || kept+=("$p")
    done
    pids=("${kept[@]}")
}

_virtual_display_attempt() {
    local geometry="$1" style="$2" limit="$3"
    local display_file number="" children twmrc="" xvfb twm deadline

    # -displayfd reports the number of a display that was free, so parallel runs never collide.
    display_file="$(mktemp "${TMPDIR:-/tmp}/tessun-display.XXXXXX")"
    (_virtual_display_exec_tied Xvfb -displayfd 3 -screen 0 "${geometry}x24" -nolisten tcp) \
        3>"$display_file" >/dev/null 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    deadline=$((SECONDS + limit))
    while [[ ! -s "$display_file" ]] && ((SECONDS < deadline)) && kill -0 "$xvfb" 2>/dev/null; do
        sleep 0.05
    done
    number="$(tr -d '\n' <"$display_file")"
    rm -f "$display_file"
    if [[ -z "$number" ]]; then
        if kill -0 "$xvfb" 2>/dev/null; then
            virtual_display_error="Xvfb named no display within ${limit} s"
        else
            virtual_display_error="Xvfb exited before it named a display"
        fi
        _virtual_display_stop "$xvfb"
        return 1
    fi
    export DISPLAY=":$number"

    if [[ "$style" == frameless ]]; then
        twmrc="$(mktemp "${TMPDIR:-/tmp}/tessun-twmrc.XXXXXX")"
        printf 'NoTitle\nBorderWidth 0\nRandomPlacement\nUsePPosition "on"\n' >"$twmrc"
        (_virtual_display_exec_tied twm -f "$twmrc") >/dev/null 2>&1 &
    else
        (_virtual_display_exec_tied twm) >/dev/null 2>&1 &
    fi
    twm=$!
    pids+=("$twm")

    # twm makes windows of its own once it has read its settings and taken the screen.
    deadline=$((SECONDS + limit))
    local managed=1
    while ((SECONDS < deadline)) && kill -0 "$twm" 2>/dev/null; do
        children="$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\([0-9]*\) child.*/\1/p')"
        if [[ "${children:-0}" -gt 0 ]]; then
            managed=0
            break
        fi
        sleep 0.05
    done
    [[ -z "$twmrc" ]] || rm -f "$twmrc"
    if ((managed != 0)); then
        if kill -0 "$twm" 2>/dev/null; then
            virtual_display_error="twm did not take display $DISPLAY within ${limit} s"
        else
            virtual_display_error="twm exited before it took display $DISPLAY"
        fi
        _virtual_display_stop "$twm" "$xvfb"
        unset DISPLAY
        return 1
    fi
    return 0
}

start_virtual_display() {
    local geometry="$1" style="${2:-}" limit="${TESSUN_DISPLAY_WAIT_SECONDS:-90}"
    virtual_display_error=""
    local attempt errors=""
    for attempt in 1 2 3; do
        _virtual_display_attempt "$geometry" "$style" "$limit" && return 0
        errors="${errors:+$errors; tried again: }$virtual_display_error"
    done
    virtual_display_error="$errors"
    return 1
}
