#!/bin/bash
# Installs the Debian packages that Contarella needs, if any is missing: as root with apt-get,
# otherwise it prints the command to run and fails.
# Usage: tools/deps.sh [build] [run] [test] [windows]   (no argument: all four groups)
set -euo pipefail

declare -A groups=(
    [build]="cmake g++ make pkg-config qt6-base-dev qt6-svg-dev libcanberra-dev libpulse-dev
           libxcb1-dev libspeechd-dev libbenchmark-dev"
    [run]="libpulse0 libcanberra0 libcanberra-pulse libspeechd2 fonts-liberation2 libqt6svg6"
    [test]="xvfb xauth openbox xfwm4 kwin-x11 breeze fluxbox metacity marco
            mate-settings-daemon-common mutter icewm xdotool x11-utils imagemagick pulseaudio
            pulseaudio-utils dbus dbus-x11 at-spi2-core python3 python3-pyatspi sox
            desktop-file-utils appstream dpkg-dev file binutils g++-mingw-w64-x86-64-posix wine wine64 mmdebstrap mount
            build-essential debhelper lintian autopkgtest
            clang libclang-rt-14-dev strace locales
            orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng python3-speechd
            libxtst6"
    # The Windows program: Qt for Windows built from Debian's source (fetched with apt), the
    # cross compiler, the zip and the installer, and Wine to run them.
    [windows]="g++-mingw-w64-x86-64-posix ninja-build dpkg-dev xz-utils debian-archive-keyring
               nsis zip unzip wine wine64 xvfb xauth openbox xdotool imagemagick tesseract-ocr"
)

wanted=("$@")
((${#wanted[@]} > 0)) || wanted=(build run test windows)

packages=()
for group in "${wanted[@]}"; do
    if [[ -z "${groups[$group]+set}" ]]; then
        echo "deps.sh: unknown group '$group' (build, run, test, windows)" >&2
        exit 2
    fi
    # shellcheck disable=SC2206 # the lists are plain words
    packages+=(${groups[$group]})
done

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "installed" ]] || missing+=("$package")
done

((${#missing[@]} > 0)) || exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

echo "Installing missing Debian packages: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
