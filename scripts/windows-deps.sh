#!/usr/bin/env bash
# Fetches, checks and cross-builds the libraries of the Windows version as static libraries for
# 64-bit Windows (mingw-w64, posix threads), all into one prefix with pkg-config files:
#
#   scripts/windows-deps.sh PREFIX_PARENT        e.g. build-windows/deps
#
# Installs into PREFIX_PARENT/prefix (include/, lib/, lib/pkgconfig/); build logs go to
# PREFIX_PARENT/logs/NAME.log. Sources are the upstream tarballs of Debian's source packages,
# fetched with apt through a private deb-src list in PREFIX_PARENT/apt (the machine's own apt
# sources are not touched) and checked against the SHA256 sums pinned below, which must also be
# the ones of the package's .dsc and of the signed Sources index. Checked downloads are kept in
# PREFIX_PARENT/downloads. A finished prefix carries a stamp of this script, the toolchain file
# and the compiler; while it matches, a run does nothing. zlib is Debian's libz-mingw-w64-dev.
# TESSUN_JOBS sets the parallel jobs of each build (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
script="${BASH_SOURCE[0]}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs="${TESSUN_JOBS:-$(nproc)}"

if (( $# != 1 )); then
    echo "usage: scripts/windows-deps.sh PREFIX_PARENT" >&2
    exit 2
fi
if [[ ! "$jobs" =~ ^[1-9][0-9]*$ ]]; then
    echo "windows-deps: TESSUN_JOBS must be a positive number, not '$jobs'" >&2
    exit 2
fi
mkdir -p "$1"
parent="$(cd "$1" && pwd)"
prefix="$parent/prefix"
logs="$parent/logs"
downloads="$parent/downloads"
work="$parent/build"
stamp="$prefix/.windows-deps-stamp"

host=x86_64-w64-mingw32
cc="$host-gcc-posix"
cxx="$host-g++-posix"
mingw_root="/usr/$host"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# name  source-package  Debian-version  orig-tarball  sha256
packages=(
    "ogg        libogg         1.3.5-3            libogg_1.3.5.orig.tar.xz           c4d91be36fc8e54deae7575241e03f4211eb102afb3fc0775fbbc1b740016705"
    "vorbis     libvorbis      1.3.7-1            libvorbis_1.3.7.orig.tar.gz        0e982409a9c3fc82ee06e08205b1355e5c6aa4c36bca58146ef399621b0ce5ab"
    "flac       flac           1.4.2+ds-2         flac_1.4.2+ds.orig.tar.xz          47274ac8fcb1f0e6caa91d29f943925d7a40c0a3f6357c3275773bdb1ee46638"
    "png        libpng1.6      1.6.39-2+deb12u5   libpng1.6_1.6.39.orig.tar.gz       a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
    "jpeg       libjpeg-turbo  1:2.1.5-2          libjpeg-turbo_2.1.5.orig.tar.gz    254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c"
    "mpg123     mpg123         1.31.2-1+deb12u1   mpg123_1.31.2.orig.tar.bz2         b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de"
    "rubberband rubberband     3.3.0+dfsg-2       rubberband_3.3.0+dfsg.orig.tar.xz  ff6813185ff047abbc48e08ca76d88b22b92928a2ea17dce66f446bcb19a004d"
    "googletest googletest     1.12.1-0.2         googletest_1.12.1.orig.tar.gz      81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2"
)
# The modules a consumer asks pkg-config for; every one must resolve when the build ends.
pc_modules=(ogg vorbis vorbisfile vorbisenc flac zlib libpng libjpeg libmpg123 rubberband
            gtest gtest_main gmock gmock_main)

for tool in "$cc" "$cxx" "$host-ar" "$host-ranlib" cmake ninja make pkg-config apt-get tar; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows-deps: $tool not found (scripts/install-deps.sh)" >&2
        exit 1
    fi
done

upstream_of() {  # Debian version -> upstream version
    local version="${1#*:}"
    echo "${version%-*}"
}

# The stamp names everything that decides what the prefix holds. Versions and checksums are part
# of this script, so its hash covers them; they are listed too, for whoever reads the stamp. It is
# made with few processes, so that a run with nothing to do ends at once.
stamp_text=""
while read -r sum file; do
    stamp_text+="${file##*/} $sum"$'\n'
done < <(sha256sum "$script" "$toolchain")
stamp_text+="$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev libz-mingw-w64-dev 2>&1 || true)"$'\n'
for entry in "${packages[@]}"; do
    read -r -a fields <<< "$entry"
    version="${fields[2]#*:}"
    stamp_text+="${fields[0]} ${version%-*} ${fields[4]}"$'\n'
done
if [[ -f "$stamp" ]] && [[ "$(< "$stamp")"$'\n' == "$stamp_text" ]]; then
    echo "windows-deps: $prefix is up to date"
    exit 0
fi

# The consumer's view from here on: pkg-config sees the prefix only, never this machine's own
# (Linux) .pc files.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

# A rebuild starts from an empty prefix and build folder, so they are only ever removed in a
# folder that this script made.
marker="$parent/.windows-deps"
if [[ ! -f "$marker" && -n "$(ls -A "$parent")" ]]; then
    echo "windows-deps: $parent is not empty and was not made by this script; name a new folder" >&2
    exit 1
fi
: > "$marker"
mkdir -p "$logs" "$downloads"
rm -rf "$prefix" "$work"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$work/src"
exec 3>&1
note() { echo "windows-deps:   $*" >&3; }

seconds_since() {  # EPOCHREALTIME at the start; its radix follows the locale
    local now="${EPOCHREALTIME//[.,]/}" then="${1//[.,]/}"
    local tenths=$(( (10#$now - 10#$then) / 100000 ))
    echo "$((tenths / 10)).$((tenths % 10))"
}

# Runs one step with its output in logs/NAME.log. The subshell keeps errexit (a function called
# as a condition would lose it); a failure names the step and shows the end of its log.
run_step() {
    local name="$1" started="$EPOCHREALTIME" status log="$logs/$1.log"
    shift
    echo "windows-deps: $name ..."
    set +e
    ( set -eux; cd "$work"; "$@" ) > "$log" 2>&1
    status=$?
    set -e
    if (( status != 0 )); then
        echo "windows-deps: step '$name' FAILED (exit $status) after $(seconds_since "$started") s; end of $log:" >&2
        tail -n 40 "$log" >&2
        exit 1
    fi
    echo "windows-deps: $name done in $(seconds_since "$started") s"
}

package_field() {  # NAME INDEX
    local entry fields
    for entry in "${packages[@]}"; do
        read -r -a fields <<< "$entry"
        if [[ "${fields[0]}" == "$1" ]]; then
            echo "${fields[$2]}"
            return
        fi
    done
    return 1
}

# ---- Sources ---------------------------------------------------------------------------------
apt_dir="$parent/apt"
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Get::Only-Source=true -o Acquire::Languages=none)

# The same archive as the machine's own apt sources, so no other host is asked.
archive_uri() {
    local uri=""
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        uri="$(awk 'tolower($1) == "uris:" { print $2; exit }' /etc/apt/sources.list.d/debian.sources)"
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

apt_updated=0
update_index() {
    (( apt_updated )) && return
    [[ -f "$keyring" ]] || { echo "missing $keyring (package debian-archive-keyring)"; return 1; }
    local uri
    uri="$(archive_uri)"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    {
        echo "deb-src [signed-by=$keyring] $uri bookworm main"
        echo "deb-src [signed-by=$keyring] $uri trixie main"
    } > "$apt_dir/sources.list"
    apt-get "${apt_options[@]}" update
    apt_updated=1
}

# The SHA256 of FILE in the Checksums-Sha256 field of a .dsc or of a Sources record; with VERSION,
# only the record of that version counts.
sha256_in_record() {  # FILE [VERSION] < record
    awk -v want="$1" -v version="${2:-}" '
        function flush() { if (!done && hit != "" && (version == "" || ver == version)) { print hit; done = 1 } }
        /^$/ { flush(); ver = ""; hit = ""; sums = 0; next }
        /^Version:/ { ver = $2 }
        /^[^ ]/ { sums = ($1 == "Checksums-Sha256:"); next }
        sums && $3 == want { hit = $1 }
        END { flush() }'
}

# Downloads the orig tarball of one package through apt and checks it: the pinned sum, the .dsc
# (when the archive serves it) and the Sources record, which apt has checked against the signed
# Release file. Should the archive drop the pinned Debian revision, another revision of the same
# upstream version will do: the tarball is the same, and the pinned sum fails loudly otherwise.
fetch_one() {
    local name="$1" package pinned orig sha
    package="$(package_field "$name" 1)"
    pinned="$(package_field "$name" 2)"
    orig="$(package_field "$name" 3)"
    sha="$(package_field "$name" 4)"
    if [[ -f "$downloads/$orig" ]] && [[ "$(sha256sum < "$downloads/$orig" | cut -d' ' -f1)" == "$sha" ]]; then
        note "$name: $orig already downloaded and checked"
        return
    fi
    update_index

    local candidates candidate debian_version=""
    candidates="$(apt-cache "${apt_options[@]}" showsrc "$package" | awk '/^Version:/ { print $2 }')"
    for candidate in $candidates; do
        [[ "$(upstream_of "$candidate")" == "$(upstream_of "$pinned")" ]] || continue
        if [[ "$candidate" == "$pinned" ]]; then
            debian_version="$candidate"
            break
        fi
        if [[ -z "$debian_version" ]] || dpkg --compare-versions "$candidate" gt "$debian_version"; then
            debian_version="$candidate"
        fi
    done
    if [[ -z "$debian_version" ]]; then
        echo "$package $(upstream_of "$pinned") is not in the archive's index any more (it has: $candidates)"
        return 1
    fi
    [[ "$debian_version" == "$pinned" ]] ||
        note "$name: $package $pinned is gone from the archive; taking $debian_version, same upstream tarball"

    local incoming="$downloads/incoming-$name"
    rm -rf "$incoming"
    mkdir -p "$incoming"
    # Some archives do not serve every file of a package (an upstream .asc, a .dsc); apt then
    # fails as a whole although the tarball came. What counts is the checks below.
    (cd "$incoming" && apt-get "${apt_options[@]}" source --download-only "$package=$debian_version") ||
        echo "apt-get source $package=$debian_version reported a failure; checking what came"
    if [[ ! -f "$incoming/$orig" ]]; then
        echo "$orig was not downloaded"
        return 1
    fi

    local actual indexed dsc listed
    actual="$(sha256sum < "$incoming/$orig" | cut -d' ' -f1)"
    indexed="$(apt-cache "${apt_options[@]}" showsrc "$package" | sha256_in_record "$orig" "$debian_version")"
    dsc="$incoming/${package}_${debian_version#*:}.dsc"
    listed=""
    [[ ! -f "$dsc" ]] || listed="$(sha256_in_record "$orig" < "$dsc")"
    echo "$orig: pinned $sha, downloaded $actual, Sources index ${indexed:-none}, .dsc ${listed:-not served}"
    if [[ "$actual" != "$sha" || "$indexed" != "$sha" || ( -f "$dsc" && "$listed" != "$sha" ) ]]; then
        echo "CHECKSUM MISMATCH for $orig ($package $debian_version)"
        return 1
    fi
    mv "$incoming/$orig" "$downloads/$orig"
    [[ ! -f "$dsc" ]] || mv "$dsc" "$downloads/"
    rm -rf "$incoming"
    if [[ -f "$downloads/$(basename "$dsc")" ]]; then
        note "$name: $orig from $package $debian_version, checked against the pinned sum, its .dsc and the Sources index"
    else
        note "$name: $orig from $package $debian_version, checked against the pinned sum and the Sources index (.dsc not served)"
    fi
}

fetch_all() {
    local entry fields
    for entry in "${packages[@]}"; do
        read -r -a fields <<< "$entry"
        fetch_one "${fields[0]}"
    done
}

unpack() {  # NAME -> prints the source folder
    local source="$work/src/$1"
    rm -rf "$source"
    mkdir -p "$source"
    tar -xf "$downloads/$(package_field "$1" 3)" -C "$source" --strip-components=1
    echo "$source"
}

# ---- Builds ----------------------------------------------------------------------------------
release_flags="-O2 -DNDEBUG"

cmake_build() {  # NAME SOURCE [CMAKE ARGS...]
    local name="$1" source="$2"
    shift 2
    cmake -S "$source" -B "$work/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTESSUN_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="$release_flags" -DCMAKE_CXX_FLAGS_RELEASE="$release_flags" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$work/$name" -j "$jobs"
    cmake --install "$work/$name"
    # Each project picks its own install folders (libjpeg-turbo resolves a relative one against
    # the working folder, not the prefix): whatever lands outside the prefix is an error.
    [[ -f "$work/$name/install_manifest.txt" ]]
    if grep -v "^$prefix/" "$work/$name/install_manifest.txt"; then
        echo "$name installed the files above outside $prefix"
        return 1
    fi
}

# Appends FLAGS to the FIELD line of an installed .pc file, adding the line if it is missing.
pc_append() {  # MODULE FIELD FLAGS
    local file="$prefix/lib/pkgconfig/$1.pc"
    [[ -f "$file" ]]
    if grep -q "^$2:" "$file"; then
        sed -i "s|^$2:\(.*\)\$|$2:\1 $3|" "$file"
    else
        echo "$2: $3" >> "$file"
    fi
}

build_ogg() {
    local source
    source="$(unpack ogg)"
    cmake_build ogg "$source" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_vorbis() {
    local source
    source="$(unpack vorbis)"
    cmake_build vorbis "$source"
}

build_flac() {
    local source
    source="$(unpack flac)"
    cmake_build flac "$source" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
        -DWITH_OGG=ON
    # Without FLAC__NO_DLL the headers declare every function dllimport. The stack protector and
    # FORTIFY_SOURCE that FLAC builds with live in libssp on mingw-w64.
    pc_append flac Cflags -DFLAC__NO_DLL
    pc_append flac Libs.private -lssp
    # FLAC installs the C++ headers even when libFLAC++ is not built.
    rm -rf "$prefix/include/FLAC++"
}

# Debian's static mingw zlib, copied into the prefix: libpng and its consumers then find it there,
# and a plain -lz can never pick libz.dll.a.
build_zlib() {
    local file
    for file in include/zlib.h include/zconf.h lib/libz.a; do
        install -D -m 644 "$mingw_root/$file" "$prefix/$file"
    done
    local version
    version="$(awk '$1 == "#define" && $2 == "ZLIB_VERSION" { gsub(/"/, "", $3); print $3 }' "$prefix/include/zlib.h")"
    cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library (Debian's libz-mingw-w64-dev, static)
Version: $version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
}

build_png() {
    local source
    source="$(unpack png)"
    cmake_build png "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
}

# jpeglib.h included the way JUCE's JPEG loader does when it uses a system libjpeg: inside a
# namespace, after the Windows headers (which declare rpcndr.h's boolean), then naming the
# namespace's boolean; and the same without the Windows headers, and from C.
jpeg_juce_check() {
    cat > "$work/jpeg-juce-check.cpp" <<'EOF'
#ifdef WITH_WINDOWS_HEADERS
 #include <windows.h>
#endif
#include <cstdio>
namespace jpeglibNamespace
{
    #define JPEG_INTERNALS
    #undef FAR
    #include <jpeglib.h>
}
namespace JPEGHelpers
{
    using namespace jpeglibNamespace;
    using jpeglibNamespace::boolean;
    static boolean fill (j_decompress_ptr) { return TRUE; }
    static_assert (sizeof (boolean) == 1, "boolean must be rpcndr.h's unsigned char");
}
int main() { return JPEGHelpers::fill (nullptr) ? 0 : 1; }
EOF
    cat > "$work/jpeg-c-check.c" <<'EOF'
#ifdef WITH_WINDOWS_HEADERS
 #include <windows.h>
#endif
#include <stdio.h>
#include <jpeglib.h>
int main (void) { boolean yes = TRUE; return sizeof (yes) == 1 && yes ? 0 : 1; }
EOF
    local windows
    for windows in -DWITH_WINDOWS_HEADERS -UWITH_WINDOWS_HEADERS; do
        "$cxx" -std=c++17 -fsyntax-only "$windows" -I"$prefix/include" "$work/jpeg-juce-check.cpp"
        "$cc" -fsyntax-only "$windows" -I"$prefix/include" "$work/jpeg-c-check.c"
    done
}

build_jpeg() {
    local source
    source="$(unpack jpeg)"
    # libjpeg-turbo 2.1 has no switch for its programs; they are built and dropped below.
    cmake_build jpeg "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_FUZZ=OFF
    # JUCE's JPEG loader defines JPEG_INTERNALS, so jpeglib.h also includes this private header.
    install -m 644 "$source/jpegint.h" "$prefix/include/jpegint.h"

    # The Windows jconfig.h declares boolean only when rpcndr.h has not. JUCE includes jpeglib.h
    # inside a namespace after the Windows headers and names that namespace's boolean, so C++
    # always gets the typedef: the same unsigned char as rpcndr.h's, which C++ may repeat.
    local config="$prefix/include/jconfig.h"
    grep -q '^#ifndef __RPCNDR_H__' "$config"
    sed -i 's|^#ifndef __RPCNDR_H__ .*$|/* rpcndr.h has the same typedef; C++ repeats it so that it is also declared when this\n   header is included inside a namespace after the Windows headers. */\n#if defined(__cplusplus) \|\| !defined(__RPCNDR_H__)|' "$config"
    grep -q '^#if defined(__cplusplus) || !defined(__RPCNDR_H__)$' "$config"
    grep -q '^#define HAVE_BOOLEAN' "$config"
    jpeg_juce_check
}

build_mpg123() {
    local source
    source="$(unpack mpg123)"
    mkdir -p "$work/mpg123"
    cd "$work/mpg123"
    # Only libmpg123 is built and installed, so the player's output modules and network code are
    # switched off; mpg123 1.31 has no switch to configure the library alone, and configure
    # still runs its other checks for minutes.
    "$source/configure" --host="$host" --prefix="$prefix" --libdir="$prefix/lib" \
        --enable-static --disable-shared --disable-modules --disable-network \
        --with-audio=dummy --with-default-audio=dummy --disable-dependency-tracking \
        CC="$cc" CFLAGS="-O2" CPPFLAGS="-DNDEBUG"
    make -j "$jobs" src/libmpg123/libmpg123.la
    make install-libLTLIBRARIES lib_LTLIBRARIES=src/libmpg123/libmpg123.la
    make install-nodist_includeHEADERS nodist_include_HEADERS=src/libmpg123/mpg123.h
    make install-includeHEADERS install-pkgconfigDATA pkgconfig_DATA=libmpg123.pc
    # Static libmpg123 needs -lshlwapi; its .pc says so.
    grep -q '^Libs.private:.*-lshlwapi' "$prefix/lib/pkgconfig/libmpg123.pc"
}

# Rubber Band's one-file build: its built-in FFT and resampler, no threads of its own.
build_rubberband() {
    local source version
    source="$(unpack rubberband)"
    version="$(upstream_of "$(package_field rubberband 2)")"
    version="${version%+*}"
    mkdir -p "$work/rubberband"
    "$cxx" -std=c++17 -O2 -DNDEBUG -c "$source/single/RubberBandSingle.cpp" \
        -o "$work/rubberband/RubberBandSingle.o"
    rm -f "$prefix/lib/librubberband.a"
    "$host-ar" rcs "$prefix/lib/librubberband.a" "$work/rubberband/RubberBandSingle.o"
    install -D -m 644 -t "$prefix/include/rubberband" \
        "$source/rubberband/RubberBandStretcher.h" "$source/rubberband/rubberband-c.h"
    cat > "$prefix/lib/pkgconfig/rubberband.pc" <<EOF
prefix=$prefix
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: rubberband
Description: Audio time-stretching and pitch-shifting library (single-file build, static)
Version: $version
Libs: -L\${libdir} -lrubberband
Cflags: -I\${includedir}
EOF
}

build_googletest() {
    local source
    source="$(unpack googletest)"
    cmake_build googletest "$source" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
        -Dgtest_disable_pthreads=OFF -DCMAKE_CXX_STANDARD=17 -DCMAKE_CXX_STANDARD_REQUIRED=ON
}

# Drops what a library-only prefix does not need and checks that nothing in it would make a
# consumer link one of these libraries as a DLL, and that every module resolves for static links.
finish_prefix() {
    rm -rf "${prefix:?}/bin" "$prefix/share/doc" "$prefix/share/man"
    rmdir "$prefix/share" 2>/dev/null || true
    find "$prefix/lib" -name '*.la' -delete
    local shared
    shared="$(find "$prefix" \( -name '*.dll.a' -o -name '*.dll' \) -print)"
    if [[ -n "$shared" ]]; then
        echo "shared libraries in the prefix: $shared"
        return 1
    fi
    local module
    for module in "${pc_modules[@]}"; do
        pkg-config --print-errors --exists "$module"
        echo "$module: $(pkg-config --static --cflags --libs "$module")"
    done
}

# ---- Run -------------------------------------------------------------------------------------
# mpg123's configure keeps one core busy for minutes, as Rubber Band's one big file does for a
# while, so these two run beside the other builds: in a process group of their own, so that a
# failure or an interrupt of the main run stops them too.
side_pid=""
stop_side() {
    if [[ -n "$side_pid" ]]; then
        kill -TERM -- "-$side_pid" 2>/dev/null || true
        wait "$side_pid" 2>/dev/null || true
        side_pid=""
    fi
}
trap stop_side EXIT
trap 'exit 130' INT TERM

started="$EPOCHREALTIME"
echo "windows-deps: building into $prefix with $jobs jobs per build"
run_step fetch fetch_all

set -m
( run_step mpg123 build_mpg123; run_step rubberband build_rubberband ) &
side_pid=$!
set +m

run_step ogg build_ogg
run_step vorbis build_vorbis
run_step flac build_flac
run_step zlib build_zlib
run_step png build_png
run_step jpeg build_jpeg
run_step googletest build_googletest

side_status=0
wait "$side_pid" || side_status=$?
side_pid=""
if (( side_status != 0 )); then
    echo "windows-deps: FAILED (see above)" >&2
    exit 1
fi

run_step finish finish_prefix
printf '%s' "$stamp_text" > "$stamp"
echo "windows-deps: done in $(seconds_since "$started") s; pkg-config modules in $prefix/lib/pkgconfig: ${pc_modules[*]}"
