#!/bin/bash
# Builds the Windows program, its zip and its installer into <Windows build dir>: the Qt for
# Windows from tools/winqt.sh (built once, then taken from the cache), the pictures drawn by the
# drawing tool of the build for this machine in <build dir>. The compiler's output is kept in
# <Windows build dir>/build.log as well, for the check of warnings.
# Usage: tools/windows.sh <Windows build dir> <build dir> <jobs>
set -euo pipefail

[[ $# -eq 3 ]] || {
    echo "usage: tools/windows.sh <Windows build dir> <build dir> <jobs>" >&2
    exit 2
}
win_dir=$1
host_dir=$2
jobs=$3
here=$(cd "$(dirname "$0")/.." && pwd)

qt=$(bash "$here/tools/winqt.sh" "$jobs")
cmake -S "$here" -B "$host_dir"
cmake --build "$host_dir" -j"$jobs" --target renderpictures
host_cmake=$(dirname "$(ls -d /usr/lib/*/cmake/Qt6HostInfo | head -n 1)")

mkdir -p "$win_dir"
{
    cmake -S "$here" -B "$win_dir" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCONTARELLA_PICTURE_TOOL="$(cd "$host_dir" && pwd)/renderpictures" &&
        cmake --build "$win_dir" -j"$jobs"
} 2>&1 | tee "$win_dir/build.log.tmp"
status=${PIPESTATUS[0]}
mv "$win_dir/build.log.tmp" "$win_dir/build.log"
exit "$status"
