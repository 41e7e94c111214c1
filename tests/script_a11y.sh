#!/bin/bash
# End-to-end: what a screen reader gets of the real program through AT-SPI under Xvfb and
# openbox: the boxes, each control's role, name and description, the buttons' actions, and the
# announced changes of the verdict, the counters and the clock. The harness stops and removes
# everything it started on any exit or signal. Usage: script_a11y.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/a11y_test.py" "$@"
