#pragma once

#include <QtGlobal>

// Tells the window system that the player may resize, minimize, maximize and close the window
// whose WId is nativeWindow, but not move it: on X11 the window's Motif hints without the move
// function, on Windows its system menu without Move. Call it before the window is shown; it keeps
// what the toolkit asked of the window otherwise. false where the system has no way to say it (no
// window manager, the offscreen platform, Wayland) or would take maximizing away with moving
// (Openbox); the system was then told nothing.
bool forbidWindowMove(quintptr nativeWindow);
