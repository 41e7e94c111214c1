#include "app/keptlooks.h"

namespace {
// Constant-initialised, so that a benchmark build may turn things off before main.
constinit unsigned turnedOff = 0;
} // namespace

bool KeptLooks::kept(Kind kind)
{
    return !(turnedOff & kind);
}

void KeptLooks::turnOff(unsigned kinds)
{
    turnedOff |= kinds;
}
