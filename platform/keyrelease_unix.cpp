#include "platform/keyrelease.h"

void watchLostKeyReleases()
{
    // X11 tells the toolkit of a repeat with each press itself: a lost release misleads nothing.
}
