#!/bin/bash
# End-to-end: long names on the real program's screen under Xvfb and openbox, at several window
# sizes: the record line and the verdict never draw over another control.
# Usage: script_layout.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/layout_test.py" "$@"
