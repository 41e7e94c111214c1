#!/usr/bin/env bash
# The cross-built unit and window tests under Wine, all in one prefix of their own.
#
#   bash tests/win/script_qtests.sh <Windows Qt prefix> (--plain|--window) TEST.exe ...
#
# A --window test runs on the Windows platform itself, the one the game runs on, in an X server
# (Xvfb) and a window manager (openbox) of the test's own: Qt's offscreen platform, which the
# window tests use on Linux, has no fonts at all in the Windows Qt, and the screen of its minimal
# platform is not the size the window tests lay the window out for.
# Each run writes its QTest log to a file, as Wine's redirected standard output gets nothing of
# it, and its "Totals:" line must say 0 failed. The DLLs come from the Windows Qt and from the
# compiler's runtime, through WINEPATH; Qt finds its plugins beside its own DLLs.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=../report.sh
source "$(dirname "${BASH_SOURCE[0]}")/../report.sh"

(($# >= 3)) || fail "usage: script_qtests.sh <Windows Qt prefix> (--plain|--window) TEST.exe ..."
qt=$1
shift
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_find
wine_dll_path "$qt"

for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run tools/deps.sh)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/contarella-qtests.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
    local status=$?
    set +e
    wine_end
    # Only the X server and the window manager this script started.
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/home"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8

# The X server tells its display's number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((tries = 0; tries < 100; tries++)); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
done
[[ -s $work/display ]] || fail "Xvfb gave no display within 10 s"
DISPLAY=:$(tr -d '\n' <"$work/display")
export DISPLAY
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for ((tries = 0; tries < 100; tries++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start: $(cat "$work/openbox.log")"
    sleep 0.1
done
# No .NET or HTML engine to offer to install, and no sound drivers: none of these tests plays.
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,wineoss.drv,winepulse.drv="

note "$(wine_boot)"

failed=()
# Runs the test $1 (a .exe) as $2 with the arguments after them.
run_qtest() {
    local exe=$1 name=$2 status=0 totals
    shift 2
    local log=$work/$name.txt
    timeout 600 "$wine" "$exe" "$@" -o "$(windows_path "$log"),txt" >"$work/$name.out" 2>&1 \
        || status=$?
    totals=$(tr -d '\r' <"$log" 2>/dev/null | grep '^Totals:' || true)
    if [[ $status -ne 0 || ! $totals =~ \ 0\ failed, ]]; then
        failed+=("$name")
        echo "script_qtests: $name under Wine ended $status, ${totals:-without a Totals line}:" >&2
        tr -d '\r' <"$log" 2>/dev/null | grep -A4 '^FAIL' >&2 || tail -n 20 "$work/$name.out" >&2
    fi
    note "$name: ${totals:-no totals}"
}

while (($# > 0)); do
    kind=$1
    exe=${2:?"script_qtests: $kind without a test"}
    shift 2
    name=$(basename "$exe" .exe)
    case $kind in
    --plain) run_qtest "$exe" "$name" ;;
    --window) run_qtest "$exe" "$name" -platform windows ;;
    *) fail "unknown kind $kind" ;;
    esac
done

((${#failed[@]} == 0)) || fail "${failed[*]}"
echo "script_qtests: PASS"
