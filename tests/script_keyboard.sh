#!/bin/bash
# End-to-end: the real program under Xvfb and openbox as a keyboard player meets it: the menu
# bar's active entry drawn lit, and the keys going on with the game after the new-game question
# is answered No. Usage: script_keyboard.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/keyboard_test.py" "$@"
