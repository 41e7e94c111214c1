#!/bin/bash
# Builds the Qt that the Windows program links against, from Debian's own qt6-base source
# package (the version of this machine's qt6-base-dev, whose moc, rcc and uic the cross build
# runs), with MinGW-w64, and keeps it in the user's cache. A later run finds it there and only
# prints its folder. The build happens in a scratch folder renamed into place at the end, so a
# stopped build never leaves a half Qt behind.
# Usage: tools/winqt.sh [jobs]   (prints the folder of the installed Qt on stdout)
set -euo pipefail

jobs=${1:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64.cmake
cache=${XDG_CACHE_HOME:-$HOME/.cache}/contarella
cxx=x86_64-w64-mingw32-g++-posix

version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[[ -n $version ]] || { echo "winqt.sh: qt6-base-dev is not installed" >&2; exit 1; }
command -v "$cxx" >/dev/null || { echo "winqt.sh: $cxx is missing" >&2; exit 1; }

# The host's Qt packages, found where this machine's architecture keeps them.
host_cmake=$(dirname "$(ls -d /usr/lib/*/cmake/Qt6HostInfo | head -n 1)")

# Only what the game and its tests use. The repacked source has no wintab, so no tablets; the
# windows plugin links without Direct2D only when DirectWrite 3 is off as well.
flags=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
    -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
)

# The key changes with anything that makes a different Qt: source, compiler, flags, toolchain.
key=$( {
    echo "qt6-base $version"
    "$cxx" --version | head -n 1
    "$cxx" -dumpfullversion
    printf '%s\n' "${flags[@]}"
    cat "$toolchain"
} | sha256sum | cut -c1-16)
prefix=$cache/qt-win-$key

if [[ -d $prefix ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
exec 9>"$prefix.lock"
flock 9
if [[ -d $prefix ]]; then # built by another run while this one waited
    echo "$prefix"
    exit 0
fi

# A scratch folder of this key that is still there now was left by a build that was killed:
# no other build of it runs while this one holds the lock.
rm -rf "$prefix".part.*
work=$(mktemp -d "$prefix.part.XXXXXX")
download=""
trap 'rm -rf "$work" ${download:+"$download"}' EXIT
log=$prefix.log
: >"$log"

# apt reads a sources list and keeps its lists of this build's own, so the machine's own apt
# set-up stays as it is. apt checks the downloaded files against the archive's signed index.
sources=$cache/src/qt6-base_$version
if [[ ! -d $sources ]]; then
    echo "winqt.sh: downloading the source of qt6-base $version" >&2
    download=$(mktemp -d /tmp/contarella-qtsrc.XXXXXX)
    apt=$download/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$download/files"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
        "http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
    # As root apt fetches as the user _apt, which must reach and write these folders.
    if [[ $(id -u) -eq 0 ]] && id _apt >/dev/null 2>&1; then
        chmod 755 "$download"
        chown -R _apt "$apt" "$download/files"
    fi
    options=(
        -o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts="$apt/parts"
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
        -o Dir::Cache::archives="$apt/cache/archives" -o Dir::State::status=/dev/null
    )
    apt-get "${options[@]}" -qq update >&2
    (cd "$download/files" && apt-get "${options[@]}" -qq source --download-only \
        "qt6-base=$version") >&2
    mkdir -p "$cache/src"
    mv -T "$download/files" "$sources.part"
    mv -T "$sources.part" "$sources"
fi

echo "winqt.sh: building Qt for Windows into $prefix (log: $log)" >&2
(cd "$work" && dpkg-source -x "$sources"/qt6-base_*.dsc source) >>"$log" 2>&1
started=$SECONDS
if ! cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${flags[@]}" >>"$log" 2>&1 ||
    ! cmake --build "$work/build" -j"$jobs" >>"$log" 2>&1 ||
    ! cmake --install "$work/build" --prefix "$work/qt" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "winqt.sh: the Qt build failed; the whole log is $log" >&2
    exit 1
fi
{
    echo "qt6-base $version, $("$cxx" --version | head -n 1)"
    printf '%s\n' "${flags[@]}"
} >"$work/qt/contarella-qt.txt"
mv -T "$work/qt" "$prefix"
echo "winqt.sh: Qt for Windows built in $((SECONDS - started)) s" >&2
echo "$prefix"
