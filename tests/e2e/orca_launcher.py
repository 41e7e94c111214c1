"""Starts the Orca screen reader for a test: as /usr/bin/orca does, but its debug log is written
line by line (so a test can follow what it says while it runs) and without its refusal to start
while another Orca of the same user runs elsewhere on the machine, which it would not disturb.

Usage: orca_launcher.py DEBUG_FILE PREFS_DIR"""

import sys

debug_path, prefs_dir = sys.argv[1], sys.argv[2]
sys.argv = ["orca"]

from orca import debug  # noqa: E402

# Utterances are logged at this level; all below it would only slow Orca down.
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_path, "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(prefs_dir, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
