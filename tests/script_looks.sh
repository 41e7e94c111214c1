#!/bin/bash
# End-to-end: how the real program looks under Xvfb and openbox, read from the X server's
# pixels: the buttons' focus ring and the boxes' titles. Usage: script_looks.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/looks_test.py" "$@"
