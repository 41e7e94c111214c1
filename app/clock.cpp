#include "app/tavola.h"

#include "app/clocklogic.h"
#include "app/gamelabel.h"
#include "app/spoken.h"

#include <QTimer>

void Tavola::StartClock()
{
    Timer1->start();
    startCountdown(m_state);
}

void Tavola::timerTick()
{
    // Once the game end has begun, ticks that come while its boxes are open stay out of it.
    if (m_gameEnding || m_ended)
        return;
    if (lblconto->text() == QLatin1String("00:00:00")) {
        FinishGame();
        return;
    }
    countDown(m_state);
    lblconto->setText(clockText(m_state));
    if (isTimeLeftTold(m_state.clockMinutes, int(m_state.clockSeconds)))
        markTimeLeft();
    refreshEars();
}
