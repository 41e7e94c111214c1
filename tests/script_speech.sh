#!/bin/bash
# End-to-end: what a blind child hears of a whole game, at the ear: Orca speaks through a
# speech-dispatcher of the test's own with espeak-ng in Italian into a PulseAudio null sink,
# under Xvfb and openbox, and a brisk child plays from what was played. Takes about six
# minutes: the countdown is five. The harness stops and removes everything it started on any
# exit or signal. Usage: script_speech.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/speech_test.py" "$@"
