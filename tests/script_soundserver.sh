#!/bin/bash
# End-to-end: the real program under Xvfb and openbox with a sound server of its own that stops
# answering (SIGSTOP): the verdicts come at once all the same, and once the server runs again the
# next cue is heard whole. Usage: script_soundserver.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/soundserver_test.py" "$@"
