#!/usr/bin/env bash
# The cross-built unit and window tests under Wine, all in one prefix of their own.
#
#   bash tests/win/script_qtests.sh <Windows Qt prefix> (--plain|--window) TEST.exe ...
#
# A --window test runs on Qt's minimal platform with the system's fonts, given on its command
# line ("-platform minimal:enable_fonts"): Wine passes no QT_ variables, and the offscreen
# platform of the Windows Qt has no fonts at all. Each test writes its QTest log to a file, as
# Wine's redirected standard output gets nothing of it, and its "Totals:" line must say 0 failed.
# The DLLs come from the Windows Qt and from the compiler's runtime, through WINEPATH; Qt finds
# its plugins beside its own DLLs. No X server: nothing here opens a window of the system's.
set -euo pipefail

fail() {
    echo "script_qtests: FAIL: $*" >&2
    exit 1
}
note() { echo "script_qtests: $*"; }

(($# >= 3)) || fail "usage: script_qtests.sh <Windows Qt prefix> (--plain|--window) TEST.exe ..."
qt=$1
shift
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
wine_find
wine_dll_path "$qt"

work=$(mktemp -d "${TMPDIR:-/tmp}/contarella-qtests.XXXXXX")
cleanup() {
    local status=$?
    set +e
    wine_end
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$work/home"
unset DISPLAY WAYLAND_DISPLAY
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
# No .NET or HTML engine to offer to install, and no sound drivers: none of these tests plays.
export WINEDLLOVERRIDES="mscoree,mshtml,winealsa.drv,wineoss.drv,winepulse.drv="

note "$(wine_boot)"

failed=()
while (($# > 0)); do
    kind=$1
    exe=${2:?"script_qtests: $kind without a test"}
    shift 2
    case $kind in
    --plain) platform=() ;;
    --window) platform=(-platform minimal:enable_fonts) ;;
    *) fail "unknown kind $kind" ;;
    esac
    name=$(basename "$exe" .exe)
    log=$work/$name.txt
    status=0
    timeout 600 "$wine" "$exe" "${platform[@]}" -o "$(windows_path "$log"),txt" \
        >"$work/$name.out" 2>&1 || status=$?
    totals=$(tr -d '\r' <"$log" 2>/dev/null | grep '^Totals:' || true)
    if [[ $status -ne 0 || ! $totals =~ \ 0\ failed, ]]; then
        failed+=("$name")
        echo "script_qtests: $name under Wine ended $status, ${totals:-without a Totals line}:" >&2
        tr -d '\r' <"$log" 2>/dev/null | grep -A4 '^FAIL' >&2 || tail -n 20 "$work/$name.out" >&2
    fi
    note "$name: ${totals:-no totals}"
done

((${#failed[@]} == 0)) || fail "${failed[*]}"
echo "script_qtests: PASS"
