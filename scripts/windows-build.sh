#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with mingw-w64, in Release: the VST3 bundle
# "Talvoren Tessun.vst3" (its module a DLL that imports only Windows' own DLLs) and the Windows
# test programs that scripts/windows-test.sh runs under wine.
#
#   scripts/windows-build.sh [BUILD_DIR]      BUILD_DIR defaults to build-windows
#
# The libraries it links are static builds for Windows of their Debian sources, made once into
# BUILD_DIR/deps/prefix (scripts/windows-deps.sh) and reused by later runs. Any warning in the
# project's own sources fails the build. TESSUN_JOBS sets the parallel jobs (default: one per
# core); TESSUN_WINDOWS_SERVICE_URL the service origin built in (default: the tests' loopback
# one, as in the Linux test build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="${TESSUN_JOBS:-$(nproc)}"
service_url="${TESSUN_WINDOWS_SERVICE_URL:-http://127.0.0.1:47391}"
# Debian's JUCE package lies under the Linux library folder, which a mingw target never searches.
juce_dir="${TESSUN_JUCE_DIR:-/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5}"
mingw="x86_64-w64-mingw32"

started=$SECONDS
TESSUN_JOBS="$jobs" "$root/scripts/windows-deps.sh" "$build/deps"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTESSUN_WINDOWS_PREFIX="$build/deps/prefix" -DJUCE_DIR="$juce_dir" \
    -DTESSUN_BUILD_TESTS=ON -DTESSUN_BUILD_BENCHMARKS=OFF -DTESSUN_COPY_PLUGIN=OFF \
    -DTESSUN_WARNINGS_AS_ERRORS=ON -DTESSUN_SERVICE_URL="$service_url"
cmake --build "$build" -j "$jobs"

# What a host needs of the module: the three entry points, and no DLL that a user's machine lacks.
module="$build/Tessun_artefacts/Release/VST3/Talvoren Tessun.vst3/Contents/x86_64-win/Talvoren Tessun.vst3"
if [[ ! -f "$module" ]]; then
    echo "windows-build: the module is missing: $module" >&2
    exit 1
fi
headers="$("$mingw-objdump" -p "$module")"
for export in InitDll ExitDll GetPluginFactory; do
    # A name of the export table's name pointer list: "[   2] InitDll".
    if ! grep -qE "^[[:space:]]+\[[[:space:]]*[0-9]+\] $export\$" <<<"$headers"; then
        echo "windows-build: the module does not export $export" >&2
        exit 1
    fi
done
# Windows' own DLLs, and the C runtime that ships with every Windows.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|shlwapi|version|winmm|wininet|ws2_32|wsock32|rpcrt4|crypt32|dxgi|d2d1|dwrite|uxtheme|dwmapi|setupapi|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)"
foreign="$(grep -vE "$system_dlls" <<<"$imports" || true)"
if [[ -n "$foreign" ]]; then
    echo "windows-build: the module imports DLLs that Windows does not have:" >&2
    echo "$foreign" >&2
    exit 1
fi

echo "windows-build: $module"
echo "windows-build: exports InitDll, ExitDll, GetPluginFactory; imports $(tr '\n' ' ' <<<"$imports")"
echo "windows-build: done in $((SECONDS - started)) s with $jobs jobs"
