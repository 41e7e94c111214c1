#!/bin/bash
# End-to-end: what the Orca screen reader says of a game of the real program, read from its
# debug log, under Xvfb and openbox: the questions, the verdicts with the counters, the record
# line and the time left. Orca runs without a speech server: every utterance is logged all the
# same. The harness stops and removes everything it started on any exit or signal.
# Usage: script_orca.sh PROGRAM BUILD_DIR
set -euo pipefail
exec /usr/bin/python3 -B "$(dirname "$(readlink -f "$0")")/e2e/orca_test.py" "$@"
