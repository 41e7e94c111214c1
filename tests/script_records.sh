#!/bin/bash
# End-to-end: the record files against two games ending one after the other and, as root, against
# a record folder of another account, on the real program under Xvfb and openbox.
# Usage: script_records.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/records_test.py" "$@"
