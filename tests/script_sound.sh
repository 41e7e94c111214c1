#!/usr/bin/env bash
# The sound cues play whole through the game's own code path (RealPlatform::playWave: libpulse,
# or libcanberra where no sound server answers at the first cue).
#
#   bash tests/script_sound.sh <path of the contarella program> <build dir>
#
# Starts a PulseAudio of its own whose default sink is a null sink, records that sink's monitor
# with parec while tests/cueplayer plays the real cues of the build (build/suoni/*.wav), and looks
# at the recording in 10 ms windows:
#   - Esatto.wav gives one sound as long as the file, three times in a row;
#   - no.wav started while Esatto.wav plays replaces it: one sound without a gap, Esatto's pitch
#     up to the second cue, then no.wav's, whole;
#   - forty cues in quick succession leave no stream on the server and one connection to it;
#   - a missing file and a file that is no wave give silence and print nothing;
#   - with no sound server at all the call returns at once and the program ends 0, silently, and
#     the cues go through libcanberra, which plays the next cue once a server has started;
#   - with a sound server, libcanberra is never loaded;
#   - with the sound server stopped (SIGSTOP), for a few seconds and for longer than libpulse's
#     own 30 s time-out, each cue still returns at once, and once the server runs again the next
#     cue is heard whole;
#   - a sound server killed while the player runs, and one started anew, or restarted between two
#     cues: the next cue is heard whole.
# Needs pulseaudio and pulseaudio-utils (parec, pactl), libpulse0, libcanberra-pulse,
# /usr/bin/python3.
# The sound server, the recorder and the reading of recordings are shared with script_windows.sh:
# tests/audio/probe_sink.sh and tests/audio/recording.py.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

[[ $# -eq 2 ]] || fail "usage: script_sound.sh <contarella program> <build dir>"
build=$(cd "$2" && pwd)
cueplayer=$build/tests/cueplayer
esatto=$build/suoni/Esatto.wav
no=$build/suoni/no.wav
python=/usr/bin/python3

[[ -x $cueplayer ]] || fail "no cue player at $cueplayer (build the target cueplayer)"
[[ -f $esatto && -f $no ]] || fail "no cues in $build/suoni"
[[ -x $python ]] || fail "$python is missing"
for tool in pulseaudio parec pactl; do
    command -v "$tool" >/dev/null || fail "$tool is missing (packages pulseaudio, pulseaudio-utils)"
done
ls /usr/lib/*/libcanberra-0.30/libcanberra-pulse.so >/dev/null 2>&1 \
    || fail "libcanberra's PulseAudio backend is missing (package libcanberra-pulse)"

# shellcheck source-path=SCRIPTDIR source=audio/probe_sink.sh
source "$(dirname "${BASH_SOURCE[0]}")/audio/probe_sink.sh"
passed=0
player_pid=
work=$(mktemp -d "${TMPDIR:-/tmp}/contarella-sound.XXXXXX")
cleanup() {
    local status=$?
    set +e
    if [[ -n $player_pid ]]; then
        kill "$player_pid" 2>/dev/null
        wait "$player_pid" 2>/dev/null
    fi
    probe_cleanup "$status" script_sound
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

probe_isolate

analyse() { probe_python "$work/analyse.py" "$@"; }
cat >"$work/analyse.py" <<'EOF'
"""Looks at a recording of the probe sink: 44100 Hz, mono, s16le, in 10 ms windows."""
import sys

from recording import RATE, WINDOW, loud_span, pitch, read_raw, read_wave, segments, span_ms


def describe(runs):
    return ", ".join(f"{w * 10} ms +{n * 10} ms" for w, n in runs) or "none"


def check_whole(recording, cue, expected_runs):
    """expected_runs sounds, each as long as the cue's own sound (within 30 ms)."""
    samples = read_raw(recording)
    file, rate = read_wave(cue)
    if rate != RATE:
        sys.exit(f"{cue}: {rate} Hz, the probe records {RATE} Hz")
    file_ms = len(file) * 1000 / rate
    sound_ms = span_ms(file, 0, len(file))
    runs = segments(samples)
    print(f"  {cue}: file {file_ms:.1f} ms, sound in it {sound_ms:.1f} ms; recorded: {describe(runs)}")
    if len(runs) != expected_runs:
        sys.exit(f"expected {expected_runs} separate sound(s), heard {len(runs)}: {describe(runs)}")
    for w, n in runs:
        heard = span_ms(samples, max(0, (w - 1) * WINDOW), (w + n + 1) * WINDOW)
        print(f"    sound at {w * 10} ms lasts {heard:.1f} ms")
        if abs(heard - file_ms) > 30:
            sys.exit(f"a cue of {file_ms:.1f} ms was heard for {heard:.1f} ms: cut short or stretched")


def check_replaced(recording, first_cue, second_cue, delay_ms):
    """One sound with no gap: the first cue's pitch, then from delay_ms on the second's, whole."""
    samples = read_raw(recording)
    first, _ = read_wave(first_cue)
    second, _ = read_wave(second_cue)
    second_ms = len(second) * 1000 / RATE
    runs = segments(samples)
    print(f"  recorded: {describe(runs)}")
    if len(runs) != 1:
        sys.exit(f"expected one continuous sound, heard {len(runs)}: {describe(runs)}")
    w, n = runs[0]
    begin, end = loud_span(samples, max(0, (w - 1) * WINDOW), (w + n + 1) * WINDOW)
    total_ms = (end - begin) * 1000 / RATE

    # Where the pitch falls: the first 10 ms window whose crossings sit nearer to the second cue.
    first_hz = pitch(first, 0, len(first) // 2)
    second_hz = pitch(second, 0, len(second))
    border = (first_hz * second_hz) ** 0.5
    switch = None
    for s in range(begin, end - WINDOW, WINDOW):
        if pitch(samples, s, s + WINDOW) < border:
            switch = s
            break
    if switch is None:
        sys.exit(f"the pitch never changed to the second cue's (about {second_hz:.0f} Hz)")
    before_ms = (switch - begin) * 1000 / RATE
    after_ms = (end - switch) * 1000 / RATE
    before_hz = pitch(samples, begin, switch)
    after_hz = pitch(samples, switch, end)
    # The first cue's own pitch over the stretch that was heard of it.
    heard_first_hz = pitch(first, 0, min(len(first), switch - begin))
    print(f"  one sound of {total_ms:.1f} ms: {before_ms:.0f} ms at {before_hz:.0f} Hz "
          f"(the first cue there: {heard_first_hz:.0f} Hz), then {after_ms:.1f} ms at "
          f"{after_hz:.0f} Hz (the second cue: {second_hz:.0f} Hz, {second_ms:.1f} ms)")
    if abs(before_ms - delay_ms) > 40:
        sys.exit(f"the second cue took over after {before_ms:.0f} ms, not about {delay_ms} ms")
    if abs(before_hz - heard_first_hz) > 0.15 * heard_first_hz:
        sys.exit(f"before the switch the pitch was {before_hz:.0f} Hz, not the first cue's")
    if abs(after_hz - second_hz) > 0.15 * second_hz:
        sys.exit(f"after the switch the pitch was {after_hz:.0f} Hz, not the second cue's")
    if abs(after_ms - second_ms) > 30:
        sys.exit(f"the second cue of {second_ms:.1f} ms was heard for {after_ms:.1f} ms")


def check_silent(recording):
    samples = read_raw(recording)
    runs = segments(samples)
    print(f"  recorded {len(samples) * 1000 // RATE} ms: sound {describe(runs)}")
    if runs:
        sys.exit(f"expected silence, heard {describe(runs)}")


def check_recorded(recording, minimum_ms):
    samples = read_raw(recording)
    if len(samples) * 1000 / RATE < minimum_ms:
        sys.exit(f"the recorder delivered only {len(samples) * 1000 // RATE} ms")


def check_stopped(recording, shortest_ms, longest_ms):
    """All the sound there is, from its first to its last sample, lasts shortest..longest ms."""
    samples = read_raw(recording)
    ms = span_ms(samples, 0, len(samples))
    print(f"  Esatto.wav was heard for {ms:.1f} ms")
    if not shortest_ms <= ms <= longest_ms:
        sys.exit(1)


commands = {"whole": lambda a: check_whole(a[0], a[1], int(a[2])),
            "replaced": lambda a: check_replaced(a[0], a[1], a[2], int(a[3])),
            "silent": lambda a: check_silent(a[0]),
            "recorded": lambda a: check_recorded(a[0], int(a[1])),
            "stopped": lambda a: check_stopped(a[0], int(a[1]), int(a[2]))}
commands[sys.argv[1]](sys.argv[2:])
EOF

# Runs the cue player; its output goes to $work/out and $work/err. Fails on a non-zero exit,
# on anything printed to stderr, and when the player hangs.
play() {
    local status=0
    timeout 20 "$cueplayer" "$@" >"$work/out" 2>"$work/err" || status=$?
    [[ $status -eq 0 ]] || fail "cueplayer $* exited $status: $(cat "$work/err")"
    [[ ! -s $work/err ]] || fail "cueplayer $* printed on stderr: $(cat "$work/err")"
}

# Starts the cue player in the background, its output in $work/out and $work/err. Its "-" steps
# wait for next_step, so that the sound server can be changed between its cues.
start_player() {
    rm -f "$work/steps"
    mkfifo "$work/steps"
    timeout 120 "$cueplayer" "$@" <"$work/steps" >"$work/out" 2>"$work/err" &
    player_pid=$!
    exec {steps_fd}>"$work/steps"
}
next_step() { echo >&"$steps_fd"; }
finish_player() {
    exec {steps_fd}>&-
    local status=0
    wait "$player_pid" || status=$?
    player_pid=
    [[ $status -eq 0 ]] || fail "cueplayer exited $status: $(cat "$work/err")"
    [[ ! -s $work/err ]] || fail "cueplayer printed on stderr: $(cat "$work/err")"
}
# Fails unless the player has printed the line of its cue number $1 (its call has returned).
check_returned() {
    grep -q "^cue $1: " "$work/out" || fail "cue $1 had not returned: $(cat "$work/out")"
}

# Fails unless the player's "library:" lines name libcanberra ($1 = yes) or do not ($1 = no),
# and name libpulse either way.
check_canberra_loaded() {
    local libraries
    libraries=$(sed -n 's/^library: //p' "$work/out")
    grep -q '/libpulse\.so\.0' <<<"$libraries" || fail "libpulse was not loaded: $libraries"
    if [[ $1 == yes ]]; then
        grep -q '/libcanberra\.so' <<<"$libraries" \
            || fail "no sound server at the first cue, yet libcanberra was not loaded"
    else
        ! grep -q 'canberra' <<<"$libraries" \
            || fail "libcanberra was loaded beside a sound server: $(grep canberra <<<"$libraries")"
    fi
}

# The longest playWave call from the player's "cue N: X ms" lines, against a limit in ms.
check_call_time() {
    local limit=$1 took
    took=$(awk '/^cue [0-9]+: [0-9.]+ ms$/ { t = $3 + 0; if (t > m) m = t; n++ }
                END { if (n) printf "%.3f", m }' "$work/out")
    [[ -n $took ]] || fail "cueplayer printed no timing: $(cat "$work/out")"
    note "  the longest playWave call took $took ms"
    awk -v t="$took" -v l="$limit" 'BEGIN { exit !(t < l) }' \
        || fail "playWave took $took ms, more than $limit ms: it must return at once"
    passed=$((passed + 1))
}

start_recording() { probe_start_recording "$work/$1.raw"; }

stop_recording() {
    sleep 0.3 # the sink's latency: the end of the last cue is still on its way
    probe_stop_recording
    analyse recorded "$work/$1.raw" 500 || fail "the recording $1 is too short"
}

# 1. No sound server: the cue is silence, the call returns at once, the program ends 0 quietly.
# The cues then go through libcanberra, which also reaches ALSA.
note "no sound server: a cue returns at once and the program ends quietly"
[[ ! -e $probe_socket ]] || fail "a sound server socket exists before the test started one"
play --timing --libraries --wait 200 "$esatto" 100 "$no"
check_call_time 50
check_canberra_loaded yes
passed=$((passed + 1))

# 2. Our own sound server, started while a player that found none runs: its next cue is heard.
note "no sound server at the first cue, then one started: the next cue is heard whole"
start_player --timing --libraries --wait 1000 "$esatto" - "$esatto"
sleep 1
check_returned 1
probe_start_server
[[ $(pactl get-default-sink) == probe ]] || fail "the probe sink is not the default sink"
note "sound server up (pid $probe_daemon_pid)"
start_recording started
next_step
finish_player
stop_recording started
check_canberra_loaded yes
analyse whole "$work/started.raw" "$esatto" 1 || fail "no whole cue from the server started later"
passed=$((passed + 1))

note "Esatto.wav plays whole, three times in a row, and libcanberra is not loaded"
start_recording whole
for run in 1 2 3; do
    play --timing --libraries --wait 800 "$esatto"
    check_canberra_loaded no
    if [[ $run -eq 1 ]]; then check_call_time 250; fi
done
stop_recording whole
analyse whole "$work/whole.raw" "$esatto" 3 || fail "Esatto.wav was not played whole"
passed=$((passed + 1))

note "no.wav started while Esatto.wav plays replaces it without a gap"
for delay in 200 120; do
    start_recording replaced
    play --timing --wait 800 "$esatto" "$delay" "$no"
    stop_recording replaced
    analyse replaced "$work/replaced.raw" "$esatto" "$no" "$delay" \
        || fail "no.wav after $delay ms did not replace Esatto.wav seamlessly"
    passed=$((passed + 1))
done

note "no.wav plays whole"
start_recording no
play --wait 700 "$no"
stop_recording no
analyse whole "$work/no.raw" "$no" 1 || fail "no.wav was not played whole"
passed=$((passed + 1))

note "forty cues in quick succession leave no stream behind and one connection"
steps=()
for run in $(seq 1 20); do steps+=("$esatto" 15 "$no" 25); done
start_player --wait 100 "${steps[@]}" 1500 -
sleep 4
streams=$(pactl list short sink-inputs)
[[ -z $streams ]] || fail "streams left on the server after the cues were over: $streams"
connections=$(pactl list clients | grep -c 'application.name = "Contarella"' || true)
[[ $connections -eq 1 ]] || fail "the player holds $connections connections to the server, not 1"
next_step
finish_player
passed=$((passed + 1))

note "a missing file and a file that is no wave are silence"
printf 'not a wave\n' >"$work/bad.wav"
start_recording silent
play --wait 300 "$work/missing.wav"
play --wait 300 "$work/bad.wav"
play --wait 300 "$work"
stop_recording silent
analyse silent "$work/silent.raw" || fail "a missing or bad file made a sound"
passed=$((passed + 1))

note "a missing file replaces a playing cue too (a new cue stops the old one)"
start_recording stopped
play --wait 800 "$esatto" 150 "$work/missing.wav"
stop_recording stopped
analyse recorded "$work/stopped.raw" 500
analyse stopped "$work/stopped.raw" 100 200 || fail "the missing file did not stop Esatto.wav"
passed=$((passed + 1))

# 3. A stopped server holds every call of its clients: for 30 s, libpulse's time-out, or until
# it runs again. A cue must not wait for it. The first cue is heard, then the server is frozen
# while two more are asked for; the limit of a second is far below the freeze, so a call that
# waited for the server cannot pass. The cues asked for meanwhile may come late or not at all;
# once the server runs again and they are over, the next cue must be heard whole.
for freeze in 3 35; do
    note "a sound server stopped for $freeze s: the cues return at once, then play again"
    start_player --timing --wait 1000 "$esatto" - "$esatto" 200 "$no" - "$esatto"
    sleep 1
    check_returned 1
    probe_freeze_server
    next_step
    sleep "$freeze"
    check_returned 2
    check_returned 3
    probe_thaw_server
    sleep 2
    start_recording thawed
    next_step
    finish_player
    stop_recording thawed
    check_call_time 1000
    analyse whole "$work/thawed.raw" "$esatto" 1 || fail "after the server ran again, no whole cue"
    passed=$((passed + 1))
done

# 4. A server that went away leaves the connection to it dead; a new server must bring the cues
# back, whether a cue was asked for while there was none or not.
note "a sound server killed, then started anew, and restarted between two cues"
start_player --timing --wait 1000 "$esatto" - "$esatto" - "$esatto" - "$esatto"
sleep 1
probe_stop_server
next_step
sleep 0.5
check_returned 2
probe_start_server
start_recording restarted
next_step
sleep 1.2
stop_recording restarted
analyse whole "$work/restarted.raw" "$esatto" 1 || fail "no whole cue from the new server"
probe_stop_server
probe_start_server
start_recording restarted2
next_step
finish_player
stop_recording restarted2
check_call_time 1000
analyse whole "$work/restarted2.raw" "$esatto" 1 || fail "no whole cue after a restart"
passed=$((passed + 1))

echo "script_sound: $passed passed, 0 failed"
