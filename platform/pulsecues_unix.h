#pragma once

#include "platform/cueworker.h"

#include <memory>

// The cues played straight through the desktop's PulseAudio server (or PipeWire's, which speaks
// its protocol), for the cue worker's thread. Null when libpulse is missing or the first
// connection fails: the machine has no such server, and its cues must go another way.
std::unique_ptr<CueBackend> connectPulseCues();
