#!/bin/bash
# End-to-end soak: one whole game of the real program in real time under Xvfb and openbox, the
# countdown's full five minutes with answers now and then, to the farewell, the record and the
# exit. Usage: script_soak.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/soak_test.py" "$@"
