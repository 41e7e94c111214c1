#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class Platform;

// The window's game variables and the rules that change them, apart from any control: a question
// drawn, an answer judged, the countdown's tick. Each rule tells what it changed by a signal, for
// whatever follows the game (the clock's display, what a screen reader is told); the window's
// handlers call the rules and then show the rest in the order the player meets it. The variables
// outlive an unload of the window (a new game); the load sets again the ones it sets.
class GameState : public QObject
{
    Q_OBJECT

public:
    explicit GameState(QObject *parent = nullptr);

    const QString &playerName() const { return m_playerName; }
    const QString &recordDir() const { return m_recordDir; }
    qint16 firstFactor() const { return m_firstFactor; }
    qint16 secondFactor() const { return m_secondFactor; }
    qint16 expectedProduct() const { return m_expectedProduct; }
    qint16 bandShade() const { return m_bandShade; }
    qint16 correctCount() const { return m_correctCount; }
    qint16 wrongCount() const { return m_wrongCount; }
    // Both counts; raises the overflow error past the 16-bit range.
    qint16 totalCount() const;
    qint16 clockHours() const { return m_clockHours; }
    qint16 clockMinutes() const { return m_clockMinutes; }
    float clockSeconds() const { return m_clockSeconds; }
    qint16 secondsBudget() const { return m_secondsBudget; }
    // The countdown's display "HH:MM:SS".
    QString clockText() const;

    void setPlayerName(const QString &name) { m_playerName = name; }
    void setRecordDir(const QString &dir) { m_recordDir = dir; }
    void resetCounts();

    // Draws the next question from the platform's generator: the background's shade first, as
    // the last question left the generator, then a reseed, the second factor and the draw that
    // mostly replaces a 0.
    void newQuestion(Platform &platform);
    // Counts the answer box's text as right or wrong and says which.
    bool judge(const QString &answer);

    // Sets the countdown to five minutes.
    void startCountdown();
    // The budget of seconds the farewell reports: the countdown's seconds and 900 more.
    void startBudget();
    // One counting tick: borrows a minute when the seconds are at zero, then takes one second off
    // the display and one off the budget.
    void countDown();

    // Where a test starts from a given moment of the game.
    void setClock(qint16 minutes, float seconds);
    void setSecondsBudget(qint16 budget) { m_secondsBudget = budget; }

signals:
    void questionChanged(qint16 firstFactor, qint16 secondFactor);
    void answerJudged(bool right);
    void scoreChanged(qint16 correctCount, qint16 wrongCount);
    void clockChanged(const QString &clockText);

private:
    QString m_playerName;
    QString m_recordDir;
    qint16 m_firstFactor = 0;
    qint16 m_secondFactor = 0;
    qint16 m_expectedProduct = 0;
    qint16 m_bandShade = 0;
    qint16 m_correctCount = 0;
    qint16 m_wrongCount = 0;
    qint16 m_clockHours = 0;
    qint16 m_clockMinutes = 0;
    float m_clockSeconds = 0.0f;
    qint16 m_secondsBudget = 0;
};
