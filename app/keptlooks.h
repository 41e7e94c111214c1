#pragma once

// What the window's drawing keeps from one frame to the next, so as not to do it again. The game
// keeps all of it; a benchmark build turns some of it off to measure what each buys. What the
// player sees is the same either way, pixel for pixel.
namespace KeptLooks {
enum Kind : unsigned {
    LabelLayouts = 1, // a game label lays its text out once (app/gamelabel.*)
    WarmUp = 2, // the window is painted off screen while the name prompt waits (app/prepare.cpp)
    All = 3,
};

bool kept(Kind kind);
// Before the window is built.
void turnOff(unsigned kinds);
} // namespace KeptLooks
