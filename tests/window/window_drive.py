#!/usr/bin/env python3
"""Helpers of scripts/drive-window.sh, the test that drives the real Standalone window.

    record FILE                 reads the app's audio (16-bit little-endian stereo, 44100 Hz) from
                                standard input at the pace of a sound card and appends it to FILE;
                                the test's ALSA device pipes into it
    seconds FILE                prints how many seconds of audio FILE holds
    silent FILE END             succeeds when FILE's audio up to byte END is silent
    sounds FILE START           succeeds when FILE's audio after byte START holds a clearly audible
                                tenth of a second; prints its level
    requests ORIGIN [filters]   prints the answered requests of the local service's log that match,
                                one JSON object a line, oldest first; fails when there is none
    first-result ORIGIN QUERY   runs a search with the query string QUERY and prints the first
                                result's identifier and credit cost
    genre-with-results ORIGIN QUERY
                                prints the place in the genre filter's list (from 1) and the
                                identifier of the first genre that, added to the search QUERY,
                                finds samples
    account ORIGIN EMAIL        prints the account's credit balance
"""

import argparse
import array
import json
import math
import sys
import time
import urllib.parse
import urllib.request

RATE = 44100
CHANNELS = 2
BYTES_PER_FRAME = 2 * CHANNELS
# 16-bit samples: a peak of 2 steps (-84 dBFS) still counts as silence; a tenth of a second whose
# level reaches -45 dBFS counts as sound. Previews of the catalogue play far louder than that.
SILENCE_PEAK = 2
SOUND_RMS_DBFS = -45.0


def record(path):
    out = open(path, "ab", buffering=0)
    source = sys.stdin.buffer
    bytes_per_second = RATE * BYTES_PER_FRAME
    start = time.monotonic()
    total = 0

    while True:
        chunk = source.read1(8192)

        if not chunk:
            break

        out.write(chunk)
        total += len(chunk)
        # A null device takes audio as fast as it comes; reading no faster than a sound card
        # plays holds the app's audio thread to real time through the pipe.
        ahead = total / bytes_per_second - (time.monotonic() - start)

        if ahead > 0:
            time.sleep(ahead)


def samples(path, start=0, end=None):
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read() if end is None else f.read(max(end - start, 0))

    data = data[: len(data) - len(data) % BYTES_PER_FRAME]
    values = array.array("h")
    values.frombytes(data)

    if sys.byteorder != "little":
        values.byteswap()

    return values


def seconds(path):
    try:
        with open(path, "rb") as f:
            f.seek(0, 2)
            print("%.2f" % (f.tell() / (RATE * BYTES_PER_FRAME)))
    except FileNotFoundError:
        print("0")


def silent(path, end):
    values = samples(path, 0, end)
    peak = max((abs(v) for v in values), default=0)
    print("peak %d over %.2f s" % (peak, len(values) / (RATE * CHANNELS)))
    return peak <= SILENCE_PEAK


def sounds(path, start):
    values = samples(path, start)
    window = RATE * CHANNELS // 10
    loudest = -math.inf

    for offset in range(0, len(values) - window + 1, window):
        part = values[offset : offset + window]
        rms = math.sqrt(sum(v * v for v in part) / window) / 32768.0
        level = 20.0 * math.log10(rms) if rms > 0 else -math.inf
        loudest = max(loudest, level)

    print("loudest tenth of a second: %.1f dBFS" % loudest)
    return loudest >= SOUND_RMS_DBFS


def fetch(url, data=None):
    with urllib.request.urlopen(url, data=data, timeout=10) as answer:
        return json.load(answer)


def requests(origin, args):
    log = fetch(origin + "/__test/requests")["requests"]
    matches = []

    for request in log:
        if request.get("status") is None or request["id"] <= args.after:
            continue
        if args.method and request["method"] != args.method:
            continue
        if args.path and not (request["path"].startswith(args.path[:-1]) if args.path.endswith("*")
                              else request["path"] == args.path):
            continue
        if args.status and request["status"] != args.status:
            continue

        query = {name: value for name, value in request["query"]}
        if any(query.get(name) != value for name, value in (q.split("=", 1) for q in args.query)):
            continue
        if any(name not in query for name in args.has):
            continue

        headers = {name.lower(): value for name, value in request["headers"]}
        # This helper's own searches are not the app's.
        if headers.get("user-agent", "").startswith("Python-urllib"):
            continue
        if args.token and not headers.get("authorization", "").startswith("Token "):
            continue

        matches.append({"id": request["id"], "method": request["method"], "path": request["path"],
                        "query_string": request["query_string"], "status": request["status"]})

    for match in matches:
        print(json.dumps(match))

    return bool(matches)


def first_result(origin, query_string):
    results = fetch(origin + "/api/v1/samples/search/?" + query_string)["results"]

    if not results:
        return False

    print(results[0]["id"], results[0].get("credit_cost", 0))
    return True


def genre_with_results(origin, query_string):
    genres = fetch(origin + "/api/v1/samples/search/filters/")["genres"]

    for place, genre in enumerate(genres, start=1):
        query = query_string + "&" + urllib.parse.urlencode({"categories": genre["id"]})

        if fetch(origin + "/api/v1/samples/search/?" + query)["results"]:
            print(place, genre["id"])
            return True

    return False


def account(origin, email):
    print(fetch(origin + "/__test/accounts?email=" + urllib.parse.quote(email))["credits"])
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("record").add_argument("file")
    commands.add_parser("seconds").add_argument("file")
    p = commands.add_parser("silent")
    p.add_argument("file")
    p.add_argument("end", type=int)
    p = commands.add_parser("sounds")
    p.add_argument("file")
    p.add_argument("start", type=int)
    p = commands.add_parser("requests")
    p.add_argument("origin")
    p.add_argument("--method")
    p.add_argument("--path", help="exact path, or a prefix ending with *")
    p.add_argument("--status", type=int)
    p.add_argument("--query", action="append", default=[], help="NAME=VALUE that the query must hold")
    p.add_argument("--has", action="append", default=[], help="a query parameter that must be present")
    p.add_argument("--token", action="store_true", help="only requests that carry a sign-in token")
    p.add_argument("--after", type=int, default=0, help="only requests with a larger log id")
    p = commands.add_parser("first-result")
    p.add_argument("origin")
    p.add_argument("query_string")
    p = commands.add_parser("genre-with-results")
    p.add_argument("origin")
    p.add_argument("query_string")
    p = commands.add_parser("account")
    p.add_argument("origin")
    p.add_argument("email")
    args = parser.parse_args()

    if args.command == "record":
        record(args.file)
        return 0
    if args.command == "seconds":
        seconds(args.file)
        return 0
    if args.command == "silent":
        return 0 if silent(args.file, args.end) else 1
    if args.command == "sounds":
        return 0 if sounds(args.file, args.start) else 1
    if args.command == "requests":
        return 0 if requests(args.origin, args) else 1
    if args.command == "first-result":
        return 0 if first_result(args.origin, args.query_string) else 1
    if args.command == "genre-with-results":
        return 0 if genre_with_results(args.origin, args.query_string) else 1
    if args.command == "account":
        return 0 if account(args.origin, args.email) else 1
    return 2


if __name__ == "__main__":
    sys.exit(main())
