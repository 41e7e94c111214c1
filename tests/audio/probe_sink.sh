# shellcheck shell=bash disable=SC2154 # work, python and fail are the sourcing script's
# A sound server of the test's own and a recorder of what it plays, for the tests that hear the
# game's cues (tests/script_sound.sh, tests/script_windows.sh). Sourced, not run.
#
# The sourcing script defines fail() (report and exit non-zero), sets work (its temporary folder)
# and python (/usr/bin/python3), and calls probe_cleanup from its EXIT trap. The state lives in
# probe_daemon_pid and probe_recorder_pid: only processes this file started are ever stopped.
#
#   probe_isolate                 own HOME and runtime folder, a client configuration that reaches
#                                 only our server ($probe_socket), and the server's probe.pa
#   probe_start_server            starts PulseAudio with the null sink "probe" as default sink
#   probe_freeze_server           stops the server (SIGSTOP): it holds every client's call
#   probe_thaw_server             lets a frozen server run on (SIGCONT)
#   probe_stop_server             ends the server, frozen or not
#   probe_start_recording FILE    records probe.monitor into FILE: 44100 Hz, mono, s16le
#   probe_stop_recording          stops the recorder, if one runs
#   probe_python ARGS...          $python with tests/audio on its path (import recording)
#   probe_cleanup STATUS NAME     stops recorder and server; on a failure shows the server's log

probe_audio_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
probe_daemon_pid=
probe_recorder_pid=
probe_socket=

probe_python() { PYTHONPATH=$probe_audio_dir "$python" -B "$@"; }

# Everything of the sound server lives in the temporary folder: its own HOME and runtime folder,
# and a client configuration that points only there, so neither a desktop's server nor a
# system-wide one is ever reached, and nothing is spawned behind our back.
probe_isolate() {
    mkdir -p "$work/home" "$work/run"
    chmod 700 "$work/run"
    export HOME=$work/home XDG_RUNTIME_DIR=$work/run
    unset PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_RUNTIME_PATH PULSE_STATE_PATH
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
    probe_socket=$work/run/pulse/native
    cat >"$work/client.conf" <<EOF
default-server = unix:$probe_socket
autospawn = no
auto-connect-localhost = no
auto-connect-display = no
EOF
    export PULSE_CLIENTCONFIG=$work/client.conf
    # The plain null sink's monitor loses audio around stream start and stop; norewinds keeps it.
    cat >"$work/probe.pa" <<EOF
load-module module-native-protocol-unix socket=$probe_socket auth-anonymous=1
load-module module-null-sink sink_name=probe norewinds=1 rate=44100 channels=2
set-default-sink probe
EOF
}

# Starts the server and returns once it answers (within 10 s). Its log: $work/daemon.log.
probe_start_server() {
    pulseaudio -n -F "$work/probe.pa" --exit-idle-time=-1 --daemonize=no --use-pid-file=no \
        --log-target=file:"$work/daemon.log" >"$work/daemon.out" 2>&1 &
    probe_daemon_pid=$!
    local tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        kill -0 "$probe_daemon_pid" 2>/dev/null \
            || fail "pulseaudio did not start: $(cat "$work/daemon.out")"
        [[ $tries -lt 200 ]] || fail "pulseaudio did not answer within 10 s"
        sleep 0.05
    done
}

# Recording starts once the monitor has a client; then some silence before the cues.
probe_start_recording() {
    parec -d probe.monitor --format=s16le --rate=44100 --channels=1 --latency-msec=10 \
        >"$1" 2>"$work/parec.err" &
    probe_recorder_pid=$!
    local tries=0
    until [[ -n $(pactl list short source-outputs 2>/dev/null) ]]; do
        tries=$((tries + 1))
        [[ $tries -lt 100 ]] || fail "parec did not start recording: $(cat "$work/parec.err")"
        kill -0 "$probe_recorder_pid" 2>/dev/null || fail "parec ended: $(cat "$work/parec.err")"
        sleep 0.05
    done
    sleep 0.3
    kill -0 "$probe_recorder_pid" 2>/dev/null || fail "parec ended: $(cat "$work/parec.err")"
}

probe_stop_recording() {
    [[ -n $probe_recorder_pid ]] || return 0
    kill "$probe_recorder_pid" 2>/dev/null || true
    wait "$probe_recorder_pid" 2>/dev/null || true
    probe_recorder_pid=
}

probe_freeze_server() { kill -STOP "$probe_daemon_pid"; }
probe_thaw_server() { kill -CONT "$probe_daemon_pid"; }

probe_stop_server() {
    [[ -n $probe_daemon_pid ]] || return 0
    kill "$probe_daemon_pid" 2>/dev/null || true
    # A frozen server takes the signal only once it runs again.
    kill -CONT "$probe_daemon_pid" 2>/dev/null || true
    wait "$probe_daemon_pid" 2>/dev/null || true
    probe_daemon_pid=
}

probe_cleanup() {
    local status=$1 name=$2
    probe_stop_recording
    probe_stop_server
    if [[ $status -ne 0 && -f $work/daemon.log ]]; then
        echo "$name: the sound server's log, last lines:" >&2
        tail -n 20 "$work/daemon.log" >&2 || true
    fi
}
