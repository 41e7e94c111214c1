#!/usr/bin/env bash
# The Windows program's cues, heard: the cross-built cue player (tests/cueplayer.cpp, which plays
# through the game's own RealPlatform::playWave) under Wine, whose PulseAudio driver plays into a
# null sink of the test's own sound server, recorded with parec and read in 10 ms windows: each
# cue is heard once and whole, the call returns at once, a missing file is silence, and a missing
# file started while a cue plays stops it.
#
#   bash tests/win/script_cues.sh <Windows Qt prefix> <cueplayer.exe> <folder of the cues>
#
# The sound server, the recorder and the reading of recordings are those of script_sound.sh and
# script_windows.sh: tests/audio/probe_sink.sh, recording.py and wine_heard.py.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=../report.sh
source "$(dirname "${BASH_SOURCE[0]}")/../report.sh"

[[ $# -eq 3 ]] || fail "usage: script_cues.sh <Windows Qt prefix> <cueplayer.exe> <cue folder>"
qt=$1
player=$2
esatto=$3/Esatto.wav
no=$3/no.wav
python=/usr/bin/python3
[[ -f $player ]] || fail "no cue player at $player"
[[ -f $esatto && -f $no ]] || fail "no cues in $3"
for tool in pulseaudio parec pactl "$python"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (run tools/deps.sh)"
done

here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$here/wine_env.sh"
# shellcheck source-path=SCRIPTDIR source=../audio/probe_sink.sh
source "$here/../audio/probe_sink.sh"
wine_find
wine_dll_path "$qt"

work=$(mktemp -d "${TMPDIR:-/tmp}/contarella-cues.XXXXXX")
cleanup() {
    local status=$?
    set +e
    wine_end
    probe_cleanup "$status" script_cues
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Everything of Wine and of the sound server lives in the temporary folder (probe_isolate), and
# no display: the player opens no window.
probe_isolate
export WINEPREFIX=$work/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
# No .NET or HTML engine to offer to install, and no ALSA: sound goes through PulseAudio.
no_extras="mscoree,mshtml,winealsa.drv,wineoss.drv="
WINEDLLOVERRIDES="$no_extras,winepulse.drv=" note "$(wine_boot)"

probe_start_server
export WINEDLLOVERRIDES=$no_extras
heard() { probe_python "$probe_audio_dir/wine_heard.py" "$@"; }

# Plays the steps "$@" with the cue player while the probe sink is recorded into $work/cue.raw;
# the player's lines in $work/out.
record_cues() {
    local status=0
    probe_start_recording "$work/cue.raw"
    timeout 60 "$wine" "$player" --timing "$@" >"$work/out" 2>"$work/err" || status=$?
    sleep 0.2
    probe_stop_recording
    [[ $status -eq 0 ]] || fail "cueplayer $* ended $status: $(tail -n 5 "$work/err")"
}

# The longest playWave call of the player's "cue N: X ms" lines: a call that waited for its
# sound would take the whole cue.
check_returned_at_once() {
    local took
    took=$(tr -d '\r' <"$work/out" \
        | awk '/^cue [0-9]+: [0-9.]+ ms$/ { t = $3 + 0; if (t > m) m = t; n++ }
               END { if (n) printf "%.3f", m }')
    [[ -n $took ]] || fail "the cue player printed no timing: $(cat "$work/out")"
    awk -v t="$took" 'BEGIN { exit !(t < 250) }' \
        || fail "playWave took $took ms: it must return at once"
    note "  the longest playWave call took $took ms"
}

for cue in "$esatto" "$no"; do
    record_cues --wait 1500 "$(windows_path "$cue")"
    check_returned_at_once
    heard whole "$work/cue.raw" "$cue" || fail "$(basename "$cue") was not heard whole"
    note "$(basename "$cue") heard whole"
done

record_cues --wait 500 "$(windows_path "$work/missing.wav")"
heard silent "$work/cue.raw" || fail "a missing file was not silence"
note "a missing file is silence"

record_cues --wait 800 "$(windows_path "$esatto")" 200 "$(windows_path "$work/missing.wav")"
check_returned_at_once
heard stopped "$work/cue.raw" "$esatto" 200 || fail "a new cue did not stop the one still playing"
note "a new cue stops the one still playing"

echo "script_cues: PASS"
