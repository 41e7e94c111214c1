#pragma once

// A key's release that reaches no window of the program (the box that its press closed is gone,
// and no other window of the program has the keyboard yet) leaves the key held for the toolkit,
// which then takes the key's next press for the system's auto-repeat, and the game drops a held
// Enter. Where the system says whether a key was already down when it goes down, the program
// hears each lost release just before the next press of that key. Call once, with the
// application made; nothing happens where the system needs none of it.
void watchLostKeyReleases();
