#pragma once

#include "app/gamestate.h"

#include <QString>

// The countdown's rules, apart from the window's timer.

// Sets the countdown to five minutes.
void startCountdown(GameState &state);
// One counting tick: borrows a minute when the seconds are at zero, then takes one second off the
// display and one off the budget.
void countDown(GameState &state);
// The display "HH:MM:SS".
QString clockText(const GameState &state);
