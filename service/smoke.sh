#!/usr/bin/env bash
# Starts the local catalogue service, checks every endpoint with curl and stops it again.
# Usage: service/smoke.sh [path/to/tessun-service]
set -uo pipefail

binary="${1:-/work/build-service/tessun-service}"
[ -x "$binary" ] || { echo "smoke: no service binary at $binary" >&2; exit 2; }

out="$(mktemp)"
"$binary" --port 0 --no-demo-account \
    --account "buyer@talvoren.test:buyer-pass:20" \
    --account "broke@talvoren.test:broke-pass:0" \
    --sign-in-failures 3 --sign-in-lockout 30 >"$out" 2>/dev/null &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$out"' EXIT

for _ in $(seq 100); do
    grep -q '^Listening on ' "$out" && break
    sleep 0.05
done
url="$(sed -n 's/^Listening on //p' "$out")"
[ -n "$url" ] || { echo "smoke: the service did not start" >&2; exit 1; }

passed=0
failed=0
check() {  # check NAME ACTUAL EXPECTED-SUBSTRING
    if [[ "$2" == *"$3"* ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $1: expected '$3' in: ${2:0:300}"
    fi
}
get() { curl -s -w ' %{http_code}' "$@"; }
token_of() { sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p'; }

# Catalogue
r="$(get "$url/api/v1/samples/search/filters/")"
for key in '"types":[{"id":"loop"' '"key_tonics":' '"key_qualities":' '"genres":' '"instruments":' \
           '"labels":' '"sorts":[{"id":"-purchases"' '"bpm":{"minimum":'; do
    check "filters $key" "$r" "$key"
done
check "filters status" "$r" " 200"

r="$(get "$url/api/v1/samples/search/?q&page=1&page_size=40")"
check "samples count" "$r" '"count":'
check "samples results" "$r" '"results":[{"id":'
check "samples preview url" "$r" "\"preview_url\":\"$url/media/previews/"
check "samples status" "$r" " 200"

r="$(get "$url/api/v1/samples/search/?q=loop&page=1&page_size=40&type=loop&bpm_method=range&bpm__min=60&bpm__max=200&key_quality=2&categories=techno&categories=afro-house&categories_2=drums&categories_2=bass&label=talvoren&order_by=-bpm&pack_id=1")"
check "filtered search" "$r" " 200"
r="$(get "$url/api/v1/samples/search/?q&page=1&page_size=40&bpm_method=exact&bpm__exact=120&key_tonic=1")"
check "exact tempo search" "$r" " 200"
r="$(get "$url/api/v1/samples/search/?q&page=1&page_size=40&type=nonsense")"
check "invalid type" "$r" " 400"
r="$(get "$url/api/v1/packs/search/?q&page=1&page_size=40&categories=techno&order_by=-created")"
check "packs" "$r" '"sample_count":'
check "packs status" "$r" " 200"

log="$(curl -s "$url/__test/requests?path=/api/v1/samples/search/")"
check "request log keeps the query order" "$log" '"query_string":"q&page=1&page_size=40"'

# Media
check "mp3 preview" "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$url/media/previews/1001.mp3")" "200 audio/mpeg"
check "wav preview" "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$url/media/previews/1001.wav")" "200 audio/wav"
check "png artwork" "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$url/media/artwork/pack-1.png")" "200 image/png"
check "jpeg artwork" "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$url/media/artwork/pack-2.jpg")" "200 image/jpeg"

# Sign-in and account
r="$(get -d "username=buyer%40talvoren.test&password=buyer-pass" "$url/api-token-auth/")"
check "sign-in" "$r" " 200"
token="$(echo "$r" | token_of)"
check "sign-in token" "${#token}" "40"
check "wrong password" "$(get -d "username=buyer%40talvoren.test&password=nope" "$url/api-token-auth/")" " 401"
check "missing password" "$(get -d "username=buyer%40talvoren.test" "$url/api-token-auth/")" " 400"
for _ in 1 2 3; do curl -s -o /dev/null -d "username=locked%40talvoren.test&password=x" "$url/api-token-auth/"; done
check "throttled" "$(get -d "username=locked%40talvoren.test&password=x" "$url/api-token-auth/")" " 429"
auth=(-H "Authorization: Token $token")
check "account" "$(get "${auth[@]}" "$url/api/v1/account/")" '{"email":"buyer@talvoren.test","credits":20} 200'
check "account without token" "$(get "$url/api/v1/account/")" " 401"

# Purchases and files
check "sample purchase" "$(get "${auth[@]}" -d download=1 "$url/api/v1/commerce/download/1001/")" '"credits_charged":1'
check "owned sample is free" "$(get "${auth[@]}" -d download=1 "$url/api/v1/commerce/download/1001/")" '"credits_charged":0'
check "sample file with length" "$(curl -s -D - -o /dev/null "${auth[@]}" "$url/api/v1/commerce/download/1001/")" "Content-Length:"
curl -s -o /dev/null -d '{"path":"/api/v1/commerce/download/1001/","method":"GET","chunked":true,"times":1}' "$url/__test/fault"
check "sample file without length" "$(curl -s -D - -o /dev/null "${auth[@]}" "$url/api/v1/commerce/download/1001/")" "Transfer-Encoding: chunked"
quote="$(get "${auth[@]}" "$url/api/v1/commerce/packs/2/download/?quote=1")"
check "pack quote" "$quote" '"credits":'
price="$(echo "$quote" | sed -n 's/.*"credits":\([0-9]*\).*/\1/p')"
check "pack purchase" "$(get "${auth[@]}" -d "credits=$price" "$url/api/v1/commerce/packs/2/download/")" '"filename":'
check "pack archive" "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "${auth[@]}" "$url/api/v1/commerce/packs/2/download/")" "200 application/zip"
broke="$(curl -s -d "username=broke%40talvoren.test&password=broke-pass" "$url/api-token-auth/" | token_of)"
check "not enough credits" "$(get -H "Authorization: Token $broke" -d download=1 "$url/api/v1/commerce/download/1002/")" " 402"

# Release and activity
check "release" "$(get "$url/api/v1/tessun/release/?current_version=0.1.1")" '"upgrade_available":false'
check "release offers newer" "$(get "$url/api/v1/tessun/release/?current_version=0.1.0")" '"upgrade_available":true'
check "activity" "$(get "${auth[@]}" -H "Content-Type: application/json" --data '{"session_id":"0123456789abcdef0123456789abcdef","sequence":1,"event":"open"}' "$url/api/v1/tessun/activity/")" " 201"
check "activity log" "$(curl -s "$url/__test/activity")" '"keys":["session_id","sequence","event"]'

# Faults
curl -s -o /dev/null -d '{"path":"/api/v1/account/","status":503,"body":"non-json","times":1}' "$url/__test/fault"
check "forced status" "$(get "${auth[@]}" "$url/api/v1/account/")" "</html> 503"
curl -s -o /dev/null -d '{"path":"/api/v1/account/","body":"drop","times":1}' "$url/__test/fault"
check "dropped connection" "$(curl -s -o /dev/null -w '%{http_code}' "${auth[@]}" "$url/api/v1/account/")" "000"
curl -s -o /dev/null -d '{"path":"/api/v1/samples/search/filters/","body":"truncate","times":1}' "$url/__test/fault"
curl -s -o /dev/null "$url/api/v1/samples/search/filters/"
check "truncated body" "$?" "18"
check "reset" "$(curl -s -d '' "$url/__test/reset")" '"reset":true'

echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
