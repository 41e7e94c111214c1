#!/bin/bash
# End-to-end: the real program under Xvfb and openbox, from the name prompt to the maximized
# window with all its controls. Usage: script_window.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/window_test.py" "$@"
