#!/bin/bash
# End-to-end: the real program under Xvfb, with openbox and then xfwm4: the window cannot be
# moved, and can still be restored, resized, maximized, minimized and closed.
# Usage: script_windowmove.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/windowmove_test.py" "$@"
