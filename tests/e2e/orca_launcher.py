"""Starts the Orca screen reader for a test: as /usr/bin/orca does, but its debug log is written
line by line (so a test can follow what it says while it runs) and without its refusal to start
while another Orca of the same user runs elsewhere on the machine, which it would not disturb.

Speech: Orca logs every utterance whether or not it reaches a speech server. It talks to one
only if the test started its own (at SPEECHD_ADDRESS, or the session's default socket) and never
starts a speech-dispatcher of its own: Orca waits for the server's answer to each utterance in
its main loop, and one started on demand in a session without a sound server can stop answering
(its audio fails to open), which leaves Orca answering neither the program's key events nor the
accessibility events that follow, for good.

Usage: orca_launcher.py DEBUG_FILE PREFS_DIR [SETTINGS_JSON]
SETTINGS_JSON: Orca settings that differ from its defaults, such as {"enableKeyEcho": false}."""

import json
import os
import sys

debug_path, prefs_dir = sys.argv[1], sys.argv[2]
custom = json.loads(sys.argv[3]) if len(sys.argv) > 3 else {}

if os.environ.get("CONTARELLA_ORCA_LOCALE"):
    # The desktop's language, which Orca gives its voice, on a machine that has only the C
    # locale compiled: its texts follow LANGUAGE, the voice follows this.
    import locale
    desktop = os.environ["CONTARELLA_ORCA_LOCALE"]
    locale.getdefaultlocale = lambda *_: (desktop, "UTF-8")
sys.argv = ["orca"]
# The speech client library starts this command when it finds no server at the address.
os.environ["SPEECHD_CMD"] = "/nonexistent/speech-dispatcher"

from orca import debug  # noqa: E402

# Utterances are logged at this level; all below it would only slow Orca down.
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_path, "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(prefs_dir, custom)
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
