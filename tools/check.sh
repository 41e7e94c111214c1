#!/bin/bash
# Builds everything with GCC and with clang, and the Windows program with MinGW-w64; runs every
# test in the GCC build, the unit and window tests in the clang build and the Windows program's
# tests under Wine; then fails if any build gave a single warning: the game is kept free of
# warnings with every compiler, and a warning fails the check without stopping the tests, so one
# run shows all. Only what this run compiles is seen: in a fresh tree, everything.
# Usage: tools/check.sh <GCC build dir> <clang build dir> <Windows build dir> <jobs>
set -uo pipefail

[[ $# -eq 4 ]] || {
    echo "usage: tools/check.sh <GCC build dir> <clang build dir> <Windows build dir> <jobs>" >&2
    exit 2
}
gcc_dir=$1
clang_dir=$2
win_dir=$3
jobs=$4

# Configures and builds one tree, its compiler output kept in <dir>/build.log as well.
build() {
    local dir=$1
    shift
    { cmake -S . -B "$dir" "$@" && cmake --build "$dir" -j"$jobs"; } 2>&1 | tee "$dir.log.tmp"
    local status=${PIPESTATUS[0]}
    mv "$dir.log.tmp" "$dir/build.log" 2>/dev/null || rm -f "$dir.log.tmp"
    return "$status"
}

build "$gcc_dir" || exit 1
build "$clang_dir" -DCMAKE_CXX_COMPILER=clang++ || exit 1
# The Qt for Windows comes from the cache after the first run; its own build is not checked.
bash tools/windows.sh "$win_dir" "$gcc_dir" "$jobs" || exit 1

failed=0
ctest --test-dir "$gcc_dir" --output-on-failure -j"$jobs" || failed=1
ctest --test-dir "$clang_dir" --output-on-failure -j"$jobs" -E '^script_' || failed=1
ctest --test-dir "$win_dir" --output-on-failure -j"$jobs" || failed=1

# The compilers' and the linker's warnings; make's own notes on its job server are not ours.
for dir in "$gcc_dir" "$clang_dir" "$win_dir"; do
    warnings=$(grep -E 'warning:' "$dir/build.log" | grep -Ev '^g?make(\[[0-9]+\])?: ' || true)
    if [[ -n $warnings ]]; then
        echo "check: FAIL: the build in $dir gave $(grep -c . <<<"$warnings") warning(s):" >&2
        echo "$warnings" >&2
        failed=1
    fi
done
exit "$failed"
