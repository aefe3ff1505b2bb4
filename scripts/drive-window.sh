#!/usr/bin/env bash
# Drives the real Standalone app the way a person does, with synthetic X input (xdotool) on a
# private virtual display (Xvfb with twm): it types a search and presses Return, plays a result's
# preview, opens the genre filter's menu and picks a genre, signs in to the local service's demo
# account, buys a sample and finds its file in the downloads folder. A screenshot of the whole
# display is taken at each step. The app's audio goes to a recording ALSA device, and the
# recording must be silent before the preview is clicked and audible after.
#
#   scripts/drive-window.sh APP SERVICE ORIGIN OUT
#
# APP is the Standalone app, SERVICE the tessun-service binary, ORIGIN the service address the app
# was built with (http://127.0.0.1:PORT; the service is started on that port), OUT the folder for
# the screenshots and logs. Everything else (HOME, keyring, session bus, display) is private to
# the run and removed afterwards. Every wait is for a condition, with a generous time-out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ $# -ne 4 ]]; then
    echo "usage: $0 APP SERVICE ORIGIN OUT" >&2
    exit 2
fi

# The app keeps its sign-in token in the secret store: a throw-away keyring on a bus of this run's
# own, never the caller's (not even the one a surrounding test run shares between its tests).
if [[ -z "${TESSUN_DRIVE_BUS:-}" || "${TESSUN_DRIVE_BUS}" != "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec env -u TESSUN_TEST_SESSION_BUS "$root/scripts/with-test-session.sh" \
        bash -c 'TESSUN_DRIVE_BUS="$DBUS_SESSION_BUS_ADDRESS" exec "$0" "$@"' "$0" "$@"
fi

app="$1"
service_binary="$2"
origin="$3"
out="$4"
# Debian's interpreter (scripts/packages.txt), not one that a version manager's shim puts first on
# the PATH: such a shim can take seconds to start on a busy machine, and the waits below start
# the helper again and again.
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3 || echo python3)"
helper=("$python" "$root/tests/window/window_drive.py")
# The first line of a listing. `head -n 1` would close the pipe after that line, and a writer
# still printing (the helper prints a line per match, unbuffered when PYTHONUNBUFFERED is set)
# then fails with a broken pipe, which pipefail turns into a failed step. sed reads to the end.
first_line() { sed -n 1p; }

if [[ ! "$origin" =~ ^http://127\.0\.0\.1:([0-9]+)$ ]]; then
    echo "drive-window: the app must be built against a loopback service (http://127.0.0.1:PORT), not $origin" >&2
    exit 2
fi
port="${BASH_REMATCH[1]}"

for tool in Xvfb twm xwininfo xdotool import "$python"; do
    command -v "$tool" >/dev/null || { echo "drive-window: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log "$out"/output.raw
work="$(mktemp -d "${TMPDIR:-/tmp}/tessun-drive.XXXXXX")"
home="$work/home"
recording="$work/output.raw"
mkdir -p "$home/.config"

pids=()
app_pid=""
cleanup() {
    local status=$?
    if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    # A failed run keeps its recording for a look.
    [[ $status -eq 0 ]] || cp "$recording" "$out/output.raw" 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

step=0
log() { echo "drive-window: $*"; }
fail() {
    echo "drive-window: FAILED: $*" >&2
    screenshot "failure" || true
    [[ -f "$out/app.log" ]] && { echo "--- app output (last lines):" >&2; tail -n 30 "$out/app.log" >&2; }
    exit 1
}

# wait_for DESCRIPTION SECONDS COMMAND...: runs COMMAND until it succeeds. The app must stay up.
wait_for() {
    local what="$1" timeout="$2"
    shift 2
    local deadline=$((SECONDS + timeout))
    until "$@" >/dev/null 2>&1; do
        if [[ -n "$app_pid" ]] && ! kill -0 "$app_pid" 2>/dev/null; then
            fail "the app ended while waiting for $what"
        fi
        ((SECONDS < deadline)) || fail "no $what after ${timeout} s"
        sleep 0.1
    done
}

# ------------------------------------------------------------------------------------------------
# The display: twm places windows by itself and adds no frame (the app's window has its own title
# bar), so the window's position is the app's own.
# shellcheck source=virtual-display.sh
source "$root/scripts/virtual-display.sh"
start_virtual_display 1280x900 frameless || fail "no virtual display: $virtual_display_error"

screenshot() {
    step=$((step + 1))
    import -window root "$out/$(printf '%02d' "$step")-$1.png"
}

# ------------------------------------------------------------------------------------------------
# The service on the app's port. Only this test uses that port (CTest runs it alone); a port still
# held by an earlier run is waited for.
service_log="$out/service.log"
start_service() {
    "$service_binary" --port "$port" >"$service_log" 2>&1 &
    service_pid=$!
    local deadline=$((SECONDS + 10))
    while kill -0 "$service_pid" 2>/dev/null; do
        grep -q '^Listening on ' "$service_log" && return 0
        ((SECONDS < deadline)) || break
        sleep 0.05
    done
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    return 1
}
wait_for "catalogue service listening on port $port" 120 start_service
pids+=("$service_pid")
log "service at $origin"

requests() { "${helper[@]}" requests "$origin" "$@"; }
last_request_id() { curl -s "$origin/__test/requests" | "$python" -c 'import json, sys; r = json.load(sys.stdin)["requests"]; print(r[-1]["id"] if r else 0)'; }

# ------------------------------------------------------------------------------------------------
# The app's audio: an ALSA device that records into a file, paced like a sound card. The app's
# saved audio settings (under the temporary HOME) name it; the default device is the same one, so
# nothing ever reaches a real sound card.
cat >"$home/.asoundrc" <<EOF
pcm.tessun_recorder {
    type plug
    slave {
        pcm {
            type file
            slave.pcm "null"
            format "raw"
            file "|exec '$python' '$root/tests/window/window_drive.py' record '$recording'"
        }
        format S16_LE
        rate 44100
        channels 2
    }
    hint { show on; description "Tessun test recorder" }
}
pcm.!default "tessun_recorder"
EOF
cat >"$home/.config/Talvoren Tessun.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="Tessun test recorder" audioInputDeviceName=""
                 audioDeviceRate="44100.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
EOF

recorded_bytes() { stat -c %s "$recording" 2>/dev/null || echo 0; }
recorded_at_least() { (($(recorded_bytes) >= $1)); }

# ------------------------------------------------------------------------------------------------
# Where the controls are: the editor's own layout at its opening size, 980 x 720, with the filters
# shown (as the window opens), in editor coordinates.
W=980 H=720
search_w=$((W - 280 < 440 ? W - 280 : 440))
search_x=$(((W - search_w) / 2)) search_y=18 search_h=38               # header, 74 high
sign_x=$((22 + (W - 44) - 90)) sign_y=16 sign_w=90 sign_h=42           # right of the header's inner area
body_x=24 body_w=$((W - 48))                                           # body from y 74 + 14
grid_y=$((88 + 42 + 10 + 36 + 8)) grid_h=38                            # row A, gap, row B, gap
cell_w=$(((body_w - 8 * 5) / 6))
genre_x=$((body_x + cell_w + 8))                                       # second of six filter cells
list_y=$((grid_y + grid_h + 12))
row_w=$((body_w - 12))                                                 # the list's content, less its scroll bar
row_y() { echo $((list_y + 66 * $1)); }                                # rows 62 high, 4 apart
play_x=$((body_x + 10 + 2)) play_dy=$((8 + 8)) play_size=30            # 30 x 30 in the row's first 34 px
download_x=$((body_x + row_w - 10 - 42)) download_dy=8 download_w=42 download_h=46
title_x=$((body_x + 10 + 34 + 10 + 42 + 10)) title_dy=8 title_w=278 title_h=23
card_x=$(((W - 460) / 2)) card_y=$(((H - 394) / 2))                    # the sign-in card, 460 x 394
email_y=$((card_y + 114)) password_y=$((card_y + 186)) field_x=$((card_x + 30)) field_w=400 field_h=42
status_x=26 status_y=$((H - 40))

ink="#1B1E27" light="#DEDEDE" panel="#2D303E" white="#FFFFFF"

# The editor's top left on the screen: the window less its frame, which JUCE draws around the
# editor (a border all round and its title bar on top).
editor_x=0 editor_y=0
window_id=""
locate_editor() {
    window_id="$(xdotool search --onlyvisible --name '^Talvoren Tessun$' 2>/dev/null | first_line)"
    [[ -n "$window_id" ]] || return 1
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window_id")"
    local border=$(((WIDTH - W) / 2))
    editor_x=$((X + border))
    editor_y=$((Y + HEIGHT - H - border))
}

# pixels X Y [X Y ...] (editor coordinates): the colours on screen as #RRGGBB, one line. One grab
# of the screen reads them all: each start of ImageMagick costs a good part of a second on a busy
# machine.
pixels() {
    local format=""
    while (($# >= 2)); do
        format+="#%[hex:p{$((editor_x + $1)),$((editor_y + $2))}] "
        shift 2
    done
    import -window root -depth 8 -format "${format% }" info:- 2>/dev/null
}
pixel() { pixels "$1" "$2"; }  # pixel X Y: the colour at one place
pixel_is() { [[ "$(pixel "$1" "$2")" == "$3" ]]; }
pixel_near() {  # pixel_near X Y #RRGGBB TOLERANCE: every channel within TOLERANCE
    local seen expected c
    seen="$(pixel "$1" "$2")" expected="$3"
    [[ -n "$seen" ]] || return 1
    for c in 1 3 5; do
        local a=$((16#${seen:c:2})) b=$((16#${expected:c:2}))
        (((a > b ? a - b : b - a) <= $4)) || return 1
    done
}

area_hash() {  # area_hash X Y WIDTH HEIGHT (editor coordinates)
    import -window root -crop "$3x$4+$((editor_x + $1))+$((editor_y + $2))" -depth 8 rgb:- | md5sum | cut -c1-32
}
area_differs() { [[ "$(area_hash "$1" "$2" "$3" "$4")" != "$5" ]]; }

# The window is mapped and painted where the layout says: the search field's light pill with ink
# beside it, at the right height.
editor_in_place() {
    locate_editor &&
        [[ "$(pixels $((search_x + 30)) $((search_y + search_h / 2)) $((search_x + search_w - 60)) $((search_y + 4)) \
                     $((search_x - 8)) $((search_y + search_h / 2)) $((search_x + 30)) $((search_y - 6)))" \
           == "$light $light $ink $ink" ]]
}

move_to() { xdotool mousemove "$((editor_x + $1))" "$((editor_y + $2))"; }
click_at() { move_to "$1" "$2"; xdotool click 1; }
# The pointer rests on the status line, away from rows (which light up under it) and buttons; it
# stays inside the window, which keeps the keyboard focus (twm's focus follows the pointer).
park_pointer() { move_to $((status_x + 200)) $((status_y + 20)); }

row_title_hash() { area_hash "$title_x" $(($(row_y 0) + title_dy)) "$title_w" "$title_h"; }
# A result row is shown (not the empty list of a slow search): its play button's white disc.
first_row_shown() { pixel_is $((play_x + 5)) $(($(row_y 0) + play_dy + play_size / 2)) "$white"; }
rows_replaced() { area_differs "$title_x" $(($(row_y 0) + title_dy)) "$title_w" "$title_h" "$1" && first_row_shown; }

# ------------------------------------------------------------------------------------------------
log "starting $app"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    "$app" >"$out/app.log" 2>&1 &
app_pid=$!

wait_for "app window in place" 90 editor_in_place
log "editor at $editor_x,$editor_y (window $window_id)"
park_pointer
wait_for "first search answered" 60 requests --method GET --path /api/v1/samples/search/ --query q=
wait_for "filter options answered" 60 requests --method GET --path /api/v1/samples/search/filters/
wait_for "result rows" 60 first_row_shown
# The audio device runs from the start: a second of (silent) audio reaches the recording.
wait_for "audio from the app's output device" 60 recorded_at_least $((44100 * 4))
screenshot "opened"

# The query string of the app's latest search after log entry $1 (with the filters $2...).
latest_search() {
    local after="$1"
    shift
    requests --after "$after" --method GET --path /api/v1/samples/search/ "$@" | tail -n 1 \
        | "$python" -c 'import json, sys; print(json.load(sys.stdin)["query_string"])'
}
opening_query="$(latest_search 0 --query q=)"
read -r opening_first_id _ < <("${helper[@]}" first-result "$origin" "$opening_query") || fail "no results for $opening_query"

# 1. Search: click into the search field, type, Return. The query's first sample is not the
# opening list's first one, so the row shows when the new results are in.
wait_for "window in place" 30 editor_in_place
query="pad"
before="$(row_title_hash)"
mark="$(last_request_id)"
click_at $((search_x + 60)) $((search_y + search_h / 2))
xdotool type --delay 40 "$query"
xdotool key Return
park_pointer
wait_for "search for \"$query\" in the service's log" 60 \
    requests --after "$mark" --method GET --path /api/v1/samples/search/ --query "q=$query" --query page=1
search_query="$(latest_search "$mark" --query "q=$query")"
read -r first_id first_cost < <("${helper[@]}" first-result "$origin" "$search_query") || fail "no results for $search_query"
[[ "$first_id" != "$opening_first_id" ]] || fail "\"$query\" finds the opening list's first sample first; the test needs another query"
wait_for "result rows of the search" 60 rows_replaced "$before"
log "searched ($search_query); first result $first_id"
screenshot "searched"

# 2. Preview: everything the app played so far is silence; after the click on the first row's play
# button its preview is fetched and the output carries sound.
wait_for "window in place" 30 editor_in_place
audio_mark="$(recorded_bytes)"
"${helper[@]}" silent "$recording" "$audio_mark" >"$work/level" || fail "the app played sound before any preview: $(cat "$work/level")"
log "before the preview: $(cat "$work/level")"
mark="$(last_request_id)"
click_at $((play_x + play_size / 2)) $(($(row_y 0) + play_dy + play_size / 2))
park_pointer
wait_for "preview audio fetched" 60 requests --after "$mark" --method GET --path "/media/previews/*"
previewed="$(requests --after "$mark" --method GET --path "/media/previews/*" | first_line)"
[[ "$previewed" == *"\"/media/previews/$first_id."* ]] || fail "the preview fetched was not the first row's ($first_id): $previewed"
wait_for "sound on the app's output" 60 "${helper[@]}" sounds "$recording" "$audio_mark"
log "after the play click: $("${helper[@]}" sounds "$recording" "$audio_mark")"
screenshot "playing"
# A second click pauses it; the row is then drawn as any other.
click_at $((play_x + play_size / 2)) $(($(row_y 0) + play_dy + play_size / 2))
park_pointer

# 3. Filters: the genre filter's menu opens below it. Down moves to the next genre (the first
# press to the first, past the disabled "Clear" item) and Return picks it, which searches again.
read -r genre_place genre < <("${helper[@]}" genre-with-results "$origin" "$search_query") || fail "no genre has samples for $search_query"
wait_for "window in place" 30 editor_in_place
menu_area=($genre_x $((grid_y + grid_h + 2)) "$cell_w" 120)
before_menu="$(area_hash "${menu_area[@]}")"
mark="$(last_request_id)"
click_at $((genre_x + cell_w / 2)) $((grid_y + grid_h / 2))
wait_for "genre menu" 30 area_differs "${menu_area[@]}" "$before_menu"
for ((i = 0; i < genre_place; i++)); do xdotool key Down; done
screenshot "genre-menu"
xdotool key Return
park_pointer
wait_for "search with the genre $genre in the service's log" 60 \
    requests --after "$mark" --method GET --path /api/v1/samples/search/ --query "q=$query" --query "categories=$genre"
search_query="$(latest_search "$mark" --query "categories=$genre")"
read -r first_id first_cost < <("${helper[@]}" first-result "$origin" "$search_query") || fail "no results for $search_query"
# Closed: the gap below the first row, which the menu covered, is ink again.
wait_for "menu closed" 30 pixel_is $((genre_x + 4)) $(($(row_y 0) + 63)) "$ink"
wait_for "result rows of the genre search" 60 first_row_shown
log "filtered ($search_query); first result $first_id"
screenshot "genre-chosen"

# 4. Sign in to the service's demo account through the sign-in panel.
wait_for "window in place" 30 editor_in_place
mark="$(last_request_id)"
click_at $((sign_x + sign_w / 2)) $((sign_y + sign_h / 2))
wait_for "sign-in panel" 30 pixel_is $((card_x + 20)) $((password_y + field_h + 12)) "$panel"
click_at $((field_x + field_w / 2)) $((email_y + field_h / 2))
xdotool type --delay 30 "demo@talvoren.test"
click_at $((field_x + field_w / 2)) $((password_y + field_h / 2))
xdotool type --delay 30 "tessun-demo"
screenshot "sign-in"
xdotool key Return
park_pointer
wait_for "sign-in accepted" 60 requests --after "$mark" --method POST --path /api-token-auth/ --status 200
wait_for "account read with the token" 60 requests --after "$mark" --method GET --path /api/v1/account/ --token --status 200
wait_for "sign-in panel closed" 30 editor_in_place
# Signing in searches again, with the token.
wait_for "search as the signed-in user" 60 requests --after "$mark" --method GET --path /api/v1/samples/search/ --token
wait_for "result rows after the sign-in" 60 first_row_shown
credits_before="$("${helper[@]}" account "$origin" demo@talvoren.test)"
log "signed in; $credits_before credits"
screenshot "signed-in"

# 5. Buy the first sample with its download button; its file lands in the downloads folder.
wait_for "window in place" 30 editor_in_place
mark="$(last_request_id)"
click_at $((download_x + download_w / 2)) $(($(row_y 0) + download_dy + download_h / 2))
park_pointer
wait_for "purchase of sample $first_id" 60 \
    requests --after "$mark" --method POST --path "/api/v1/commerce/download/$first_id/" --status 200
downloads="$home/Downloads/Talvoren Sounds"
saved_file() {
    local file
    for file in "$downloads/$first_id-"*.wav; do
        [[ -s "$file" ]] && [[ "$(head -c 4 "$file")" == "RIFF" ]] && { echo "$file"; return 0; }
    done
    return 1
}
wait_for "file of sample $first_id in $downloads" 60 saved_file
file="$(saved_file)"
# The credits are read again once the download is done; the balance has dropped by the price.
purchase_id="$(requests --after "$mark" --method POST --path "/api/v1/commerce/download/$first_id/" | first_line \
               | "$python" -c 'import json, sys; print(json.load(sys.stdin)["id"])')"
wait_for "account read after the purchase" 60 \
    requests --after "$purchase_id" --method GET --path /api/v1/account/ --token --status 200
credits_after="$("${helper[@]}" account "$origin" demo@talvoren.test)"
((credits_after == credits_before - first_cost)) || fail "credits went from $credits_before to $credits_after for a sample of $first_cost"
# The row's button turns to "saved": a lime tick in a faint lime disc, whose fill shows just
# above the tick (ink under lime at alpha 0x1F), where the arrow left ink.
wait_for "saved mark on the row" 30 \
    pixel_near $((download_x + download_w / 2)) $(($(row_y 0) + download_dy + 14)) "#2E3922" 8
leftovers="$(find "$downloads" -type f ! -name "$(basename "$file")")"
[[ -z "$leftovers" ]] || fail "unexpected files in the downloads folder: $leftovers"
log "bought sample $first_id for $first_cost credits: $(basename "$file"), $(stat -c %s "$file") bytes"
screenshot "bought"

# The app quits cleanly on an interrupt, as from a terminal.
kill -INT "$app_pid"
deadline=$((SECONDS + 60))
while kill -0 "$app_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the app did not quit within 60 s of an interrupt"
    sleep 0.1
done
app_status=0
wait "$app_pid" || app_status=$?
app_pid=""
((app_status == 0)) || fail "the app ended with status $app_status"
if grep -E "JUCE Assertion failure|Leaked objects detected" "$out/app.log" >&2; then
    fail "the app reported an assertion or leaked objects"
fi
log "passed; screenshots in $out"
