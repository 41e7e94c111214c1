#pragma once

// What the window's drawing keeps from one frame to the next, so as not to do it again, each with
// the figure it serves (bench/README.md). The game keeps all of it; a benchmark build turns some
// of it off to measure what each buys. What the player sees is the same either way, pixel for
// pixel.
namespace KeptLooks {
enum Kind : unsigned {
    // A game label lays its text out once (app/gamelabel.*): every answer repaints every label
    // over the new background. Return -> black and Return -> new bands.
    LabelLayouts = 1,
    // The window is painted off screen while the name prompt waits (app/warmup.*): fonts
    // opened, glyphs and the style's pixmaps cached. The greeting's Return -> first bands.
    WarmUp = 2,
    All = 3,
};

bool kept(Kind kind);
// Before the window is built.
void turnOff(unsigned kinds);
} // namespace KeptLooks
