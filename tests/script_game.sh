#!/bin/bash
# End-to-end: a whole game of the real program under Xvfb and openbox, from the name prompt to
# the record files and the record shown at the next start. Usage: script_game.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/game_test.py" "$@"
