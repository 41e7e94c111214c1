/*
 * Changes only the GameState it is given; the caller times the ticks and stops at zero, since one
 * more would make the minutes negative.
 */
#include "app/clocklogic.h"

#include "rules/numbers.h"

void startCountdown(GameState &state)
{
    state.clockHours = 0;
    state.clockMinutes = 5;
    state.clockSeconds = 0.0f;
}

void countDown(GameState &state)
{
    // From 5:00 this gives 4 minutes and 60 seconds, then 4:59 below.
    if (state.clockSeconds == 0.0f) {
        state.clockSeconds = 60.0f;
        state.clockMinutes = checkedSub16(state.clockMinutes, 1);
    }
    state.clockSeconds = state.clockSeconds - 1.0f;
    state.secondsBudget = checkedSub16(state.secondsBudget, 1);
}

QString clockText(const GameState &state)
{
    return formatTwoDigits(state.clockHours) + u':' + formatTwoDigits(state.clockMinutes) + u':'
            + formatTwoDigits(state.clockSeconds);
}
