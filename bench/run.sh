#!/bin/bash
# Measures every figure of the game beside its floor in one run and prints the table (see
# bench/README.md). Builds what it needs in the build tree: build/ under the repository, or
# $BUILD_DIR. Exits 0 when a figure misses its bound: it only reports; non-zero when something
# could not be built or measured.
set -euo pipefail

repo=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
build=${BUILD_DIR:-build}
[[ $build == /* ]] || build=$repo/$build

# Configuring again is cheap and picks up targets added since the tree was made.
if [[ -f $build/CMakeCache.txt ]]; then
    cmake "$build" >/dev/null
else
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
if ! grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt"; then
    echo "run.sh: Google Benchmark was not found when $build was configured;" \
        "install libbenchmark-dev (tools/deps.sh build) and run again" >&2
    exit 1
fi
# An empty build type is the project's default, RelWithDebInfo.
if grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$build/CMakeCache.txt"; then
    echo "run.sh: warning: $build is a Debug build; the figures will be too high"
fi
cmake --build "$build" -j"$(nproc)" --target contarella controls_floor floor_window >/dev/null

missing=()
for tool in Xvfb openbox xdotool dbus-run-session pulseaudio pactl; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "run.sh: ${missing[*]} missing; tools/deps.sh test installs them" >&2
    exit 1
fi

world=$(mktemp -d "${TMPDIR:-/tmp}/contarella-bench.XXXXXX")
sound_server=
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup() {
    local pid
    if [[ -n $sound_server ]]; then kill "$sound_server" 2>/dev/null || true; fi
    # Services the session bus started for the programs (the accessibility bus) carry our
    # runtime directory in their environment.
    for pid in $(grep -l -s -z -x "XDG_RUNTIME_DIR=$world/runtime" /proc/[0-9]*/environ \
        | cut -d/ -f3); do
        [[ $pid != "$$" ]] && kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$world"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$world/home/.local/share" "$world/home/.config" "$world/home/.cache" "$world/runtime"
chmod 700 "$world/runtime"
# A player's desktop has a sound server, so the world has one of its own with a null sink: the
# cues are played as they would be. Clients reach only this one and never spawn another.
printf '%s\n' "default-server = unix:$world/runtime/pulse/native" "autospawn = no" \
    >"$world/pulse-client.conf"
printf '%s\n' \
    "load-module module-native-protocol-unix socket=$world/runtime/pulse/native auth-anonymous=1" \
    "load-module module-null-sink sink_name=bench" "set-default-sink bench" >"$world/sound.pa"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER QT_QPA_PLATFORM
export HOME=$world/home XDG_DATA_HOME=$world/home/.local/share \
    XDG_CONFIG_HOME=$world/home/.config XDG_CACHE_HOME=$world/home/.cache \
    XDG_RUNTIME_DIR=$world/runtime PULSE_CLIENTCONFIG=$world/pulse-client.conf \
    LANG=C.UTF-8 LC_ALL=C.UTF-8

pulseaudio -n -F "$world/sound.pa" --exit-idle-time=-1 --daemonize=no --use-pid-file=no \
    --log-target=file:"$world/sound.log" >/dev/null 2>&1 &
sound_server=$!
for _ in $(seq 200); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
pactl info >/dev/null 2>&1 || { echo "run.sh: the sound server did not start" >&2; exit 1; }

status=0
# BENCH_ONLY=speech (alone or among others) picks the speech figures, which bench/speech.py
# measures in worlds of its own; the rest go to figures.py.
speech=no
figures=()
IFS=, read -ra groups <<<"${BENCH_ONLY:-}"
for group in "${groups[@]}"; do
    if [[ $group == speech ]]; then speech=yes; elif [[ -n $group ]]; then figures+=("$group"); fi
done
[[ -n ${BENCH_ONLY:-} ]] || speech=yes
if [[ -z ${BENCH_ONLY:-} || ${#figures[@]} -gt 0 ]]; then
    # The session bus complains that it may not raise its file limit; that is all it says.
    BENCH_ONLY=$(IFS=,; echo "${figures[*]}") dbus-run-session -- \
        /usr/bin/python3 -B "$repo/bench/figures.py" "$build" "$world" \
        2> >(grep -v --line-buffered "Failed to set fd limit" >&2) || status=$?
fi
if [[ $speech == yes ]]; then
    missing=()
    for tool in orca speech-dispatcher espeak-ng; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "run.sh: ${missing[*]} missing for the speech figures; tools/deps.sh test" >&2
        status=1
    else
        /usr/bin/python3 -B "$repo/bench/speech.py" "$build" || status=$?
    fi
fi
exit "$status"
