/*
 * Keeps the game's numbers and the rules that change them. Drawing, judging and ticking store
 * their results first and then signal them, while the resets and starts signal nothing.
 * newQuestion stores the product that judge compares with, so it comes first; startBudget likewise
 * reads the seconds startCountdown sets.
 */
#include "app/gamestate.h"

#include "app/questionlogic.h"
#include "platform/platform.h"
#include "rules/numbers.h"

GameState::GameState(QObject *parent) : QObject(parent) { }

qint16 GameState::totalCount() const
{
    return checkedAdd16(m_correctCount, m_wrongCount);
}

QString GameState::clockText() const
{
    return formatTwoDigits(m_clockHours) + u':' + formatTwoDigits(m_clockMinutes) + u':'
            + formatTwoDigits(m_clockSeconds);
}

void GameState::resetCounts()
{
    m_correctCount = 0;
    m_wrongCount = 0;
}

void GameState::newQuestion(Platform &platform)
{
    // The draws keep their order.
    m_bandShade = scaledDraw(platform.nextRandom(), 15);
    platform.reseed();
    m_firstFactor = 2;
    qint16 secondFactor = scaledDraw(platform.nextRandom(), 10);
    // Drawn even when the factor is not 0, so every question takes the same number of draws.
    const qint16 replacementDraw = scaledDraw(platform.nextRandom(), 100);
    // A 0 would come up as often as any digit; mostly it gives way to another one.
    if (secondFactor == 0)
        secondFactor = zeroReplacement(replacementDraw);
    m_secondFactor = secondFactor;
    m_expectedProduct = checkedMul16(m_secondFactor, m_firstFactor);
    emit questionChanged(m_firstFactor, m_secondFactor);
}

bool GameState::judge(const QString &answer)
{
    const bool right = isRightAnswer(answer, m_expectedProduct);
    if (right)
        m_correctCount = checkedAdd16(m_correctCount, 1);
    else
        m_wrongCount = checkedAdd16(m_wrongCount, 1);
    // The count is already raised, so a directly connected slot reads the new score.
    emit answerJudged(right);
    emit scoreChanged(m_correctCount, m_wrongCount);
    return right;
}

void GameState::startCountdown()
{
    m_clockHours = 0;
    m_clockMinutes = 5;
    m_clockSeconds = 0.0f;
}

void GameState::startBudget()
{
    // The minutes stay out: at 5:00 the budget is 900.
    m_secondsBudget = roundToInt16(double(m_clockSeconds) + 900.0);
}

void GameState::countDown()
{
    // 5:00 becomes 4:60 here and 4:59 below, before the signal. The exact comparison relies on
    // whole seconds, which a float steps through without rounding.
    if (m_clockSeconds == 0.0f) {
        m_clockSeconds = 60.0f;
        m_clockMinutes = checkedSub16(m_clockMinutes, 1);
    }
    m_clockSeconds = m_clockSeconds - 1.0f;
    m_secondsBudget = checkedSub16(m_secondsBudget, 1);
    emit clockChanged(clockText());
}

void GameState::setClock(qint16 minutes, float seconds)
{
    m_clockMinutes = minutes;
    m_clockSeconds = seconds;
}
