#!/usr/bin/env bash
# The Windows-only part of the platform layer, proved on Linux.
#
#   bash tests/script_windows.sh <path of the contarella program> <build dir>
#
# 1. Cross-compiles the Win32 core (platform/winapi_win.cpp) and its test program
#    (tests/win/wincore_test.cpp) with MinGW-w64, the game's warnings as errors, into
#    <build dir>/tests/win/wincore_test.exe, which also runs as it is on a real Windows; and the
#    same for the record file core (platform/recordcore_win.cpp over platform/recordpolicy.cpp,
#    tests/win/recordcore_test.cpp).
# 2. Checks the syntax of the Qt wrappers (platform/wave_win.cpp, platform/recorddir_win.cpp,
#    platform/recordfile_win.cpp, platform/keyrelease_win.cpp, and platform/realplatform.cpp, whose courier plays the cues
#    under the window's guard) with the same compiler and the Linux Qt headers: there is no Qt
#    for MinGW here to link against, so that guard is proven by tst_realplatform and tst_play.
# 3. Under Wine, in a prefix of its own, runs the record files' test program once, and the core's
#    test program twice: without any sound device,
#    and with a PulseAudio of its own whose default sink is a null sink; then plays the build's
#    real cues through the game's player, records that sink's monitor with parec and looks at the
#    recording in 10 ms windows: each cue is heard once, as long as its file; a missing file is
#    silence; a missing file started while a cue plays stops it.
# Needs g++-mingw-w64-x86-64-posix; for step 3 wine and wine64, and for its sound part
# pulseaudio, pulseaudio-utils (parec, pactl) and /usr/bin/python3. Without Wine step 3 is
# skipped and the test still passes. The sound server, the recorder and the reading of recordings
# are shared with script_sound.sh: tests/audio/probe_sink.sh and tests/audio/recording.py.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

[[ $# -eq 2 ]] || fail "usage: script_windows.sh <contarella program> <build dir>"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$2" && pwd)
compiler=x86_64-w64-mingw32-g++-posix
python=/usr/bin/python3
esatto=$build/suoni/Esatto.wav
no=$build/suoni/no.wav

# The warnings of the game's own build, as errors.
warnings=(-Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)

command -v "$compiler" >/dev/null || fail "$compiler is missing (package g++-mingw-w64-x86-64-posix)"

# shellcheck source-path=SCRIPTDIR source=audio/probe_sink.sh
source "$(dirname "${BASH_SOURCE[0]}")/audio/probe_sink.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/contarella-windows.XXXXXX")
wineserver=
cleanup() {
    local status=$?
    set +e
    # Only the server of our own prefix.
    [[ -n $wineserver && -d $work/prefix ]] && WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null
    probe_cleanup "$status" script_windows
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- 1. The core and its test, cross-compiled ----------------------------------------------------
mkdir -p "$build/tests/win"
exe=$build/tests/win/wincore_test.exe
"$compiler" -std=c++20 -static -O2 "${warnings[@]}" -I"$source_dir" \
    "$source_dir/platform/winapi_win.cpp" "$source_dir/tests/win/wincore_test.cpp" -o "$exe" \
    || fail "the Win32 core or its test does not compile with $compiler"
note "compiled $exe"
records_exe=$build/tests/win/recordcore_test.exe
"$compiler" -std=c++20 -static -O2 "${warnings[@]}" -I"$source_dir" \
    "$source_dir/platform/recordcore_win.cpp" "$source_dir/platform/recordpolicy.cpp" \
    "$source_dir/tests/win/recordcore_test.cpp" \
    -o "$records_exe" || fail "the record file core or its test does not compile with $compiler"
note "compiled $records_exe"

# --- 2. The Qt wrappers, syntax only -------------------------------------------------------------
# The Linux Qt headers take the Windows branches under MinGW's _WIN32; what they cannot prove is
# that the Windows Qt would link, which needs a Qt built for Windows.
qt=$(pkg-config --variable=includedir Qt6Core 2>/dev/null || true)
[[ -n $qt && -f $qt/QtCore/QString ]] || fail "no Qt 6 headers (package qt6-base-dev)"
# Qt's own headers are the system's: their warnings are not ours.
for wrapper in codepage_win.cpp recordfile.cpp wave_win.cpp cueworker.cpp realplatform.cpp \
    readervoice.cpp readervoice_win.cpp recorddir_win.cpp recordfile_win.cpp keyrelease_win.cpp \
    windowmove_win.cpp; do
    "$compiler" -std=c++20 -fsyntax-only "${warnings[@]}" -I"$source_dir" -isystem "$qt" \
        -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" \
        "$source_dir/platform/$wrapper" \
        || fail "platform/$wrapper does not compile for Windows"
done
note "the Qt wrappers compile for Windows (syntax only, against the Linux Qt headers)"

# --- 3. Under Wine -------------------------------------------------------------------------------
wine=
for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null; then
        wine=$(command -v "$candidate")
        break
    fi
done
if [[ -z $wine ]]; then
    echo "SKIP: wine not installed (packages wine, wine64): the test program ran nowhere"
    echo "script_windows: PASS (compiled only)"
    exit 0
fi
wineserver=$(dirname "$wine")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)

# Everything of Wine and of the sound server lives in the temporary folder: its own prefix, HOME
# and runtime folder, no display, and a sound client configuration that reaches only a server of
# ours, so nothing of the machine's own desktop is touched or heard.
probe_isolate
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No .NET or HTML engine to offer to install, and no ALSA: sound goes through PulseAudio or
# nowhere.
no_extras="mscoree,mshtml,winealsa.drv,wineoss.drv="

# Runs the test program ($test_exe, by default the core's) under Wine; its output is in
# $work/run.log. The last line must be "N passed, 0 failed".
run_test() {
    local what=$1
    shift
    local status=0
    timeout 300 "$wine" "${test_exe:-$exe}" "$@" >"$work/run.log" 2>"$work/wine.log" || status=$?
    local last
    last=$(tr -d '\r' <"$work/run.log" | tail -n 1)
    if [[ $status -ne 0 || ! $last =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]; then
        tr -d '\r' <"$work/run.log" >&2
        tail -n 20 "$work/wine.log" >&2
        fail "$what: the test program under Wine ended $status, last line '$last'"
    fi
    note "$what: $last"
}

start=$SECONDS
WINEDLLOVERRIDES="$no_extras,winepulse.drv=" timeout 300 "$wine" wineboot -i \
    >"$work/boot.log" 2>&1 || {
    tail -n 20 "$work/boot.log" >&2
    fail "wineboot could not make a prefix"
}
note "made a Wine prefix in $((SECONDS - start)) s with $wine"

# Without any sound device, as a machine without sound output.
WINEDLLOVERRIDES="$no_extras,winepulse.drv=" run_test "no sound device"
tr -d '\r' <"$work/run.log" | grep '^note:' | sed 's/^/  /'

# The record files: created, read, replaced as a pair, refused, stopped writes put right.
WINEDLLOVERRIDES="$no_extras,winepulse.drv=" test_exe=$records_exe run_test "record files"
tr -d '\r' <"$work/run.log" | grep '^FAIL\|^note:' | sed 's/^/  /' || true

if [[ ! -x $python ]] || ! command -v pulseaudio >/dev/null || ! command -v parec >/dev/null \
    || ! command -v pactl >/dev/null; then
    echo "SKIP: no pulseaudio, parec, pactl or $python (packages pulseaudio, pulseaudio-utils," \
        "python3): the cues were not heard"
    echo "script_windows: PASS"
    exit 0
fi
[[ -f $esatto && -f $no ]] || fail "no cues in $build/suoni"

probe_start_server
export WINEDLLOVERRIDES=$no_extras

# With a sound device the timing checks mean something: a call that waited for its sound would
# take the whole 3 s of the tone.
run_test "PulseAudio null sink"
tr -d '\r' <"$work/run.log" | grep '^note: cues' | sed 's/^/  /'

heard() { probe_python "$probe_audio_dir/wine_heard.py" "$@"; }

# Records the probe sink while the test program plays "$@" (--cue ...) into $work/cue.raw.
record_cues() {
    probe_start_recording "$work/cue.raw"
    run_test "$1" --cue "${@:2}"
    sleep 0.2
    probe_stop_recording
}
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

for cue in "$esatto" "$no"; do
    record_cues "plays $(basename "$cue")" "$(windows_path "$cue")"
    heard whole "$work/cue.raw" "$cue" \
        || fail "$(basename "$cue") was not heard whole through sndPlaySoundA"
done

record_cues "plays a missing file" "$(windows_path "$work/missing.wav")"
heard silent "$work/cue.raw" || fail "a missing file was not silence"

record_cues "a missing file stops a playing cue" "$(windows_path "$esatto")" 200 \
    "$(windows_path "$work/missing.wav")"
heard stopped "$work/cue.raw" "$esatto" 200 \
    || fail "a new cue did not stop the one still playing"

echo "script_windows: PASS"
