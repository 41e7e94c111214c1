#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class Announcer;
class EarLabel;
class GameState;
class Platform;
class QMessageBox;
class QTimer;
class QWidget;

// What a blind player hears of the game. It follows the game's state (each question, each
// verdict, the countdown) and is told the rest by the window: the record line at each load, the
// keys, the boxes, the game's end. A screen reader says each key first ("invio"), then what
// takes the focus, then any notification, and a key cuts whatever it is saying. So the question
// and the verdict ride on the focus moving to the answer box and to the next button, each in the
// label the screen reader reads first. The time left goes at its mark straight to the screen
// reader's speech server, ahead of all it has to say, with what it cut said again after it;
// where that server cannot be reached it rides on the next question or verdict, or is said on
// its own when none comes soon.
class Narrator : public QObject
{
    Q_OBJECT

public:
    // window: where the boxes' ears live.
    Narrator(Platform &platform, const GameState &state, QWidget *window);

    // The controls the question and the verdict ride on, and where the notification sits: once
    // for each build of the window's controls.
    void attach(QWidget *answerBox, QWidget *nextButton, QWidget *canvas);
    // A game begins: the record line, as the window shows it, comes with its first question.
    void newGame(const QString &recordHolder, const QString &recordPoints);
    // A key for the window: the screen reader stops speaking at every key.
    void keyPressed();
    // A box of the window's is shown; what a screen reader reads of it is worded for the ear.
    void tellBox(QMessageBox *box);
    // Nothing of this game is said any more, once the next one begins.
    void forget();
    // The game's end: nothing of the game is said any more, and what the screen reader is saying
    // stops, so that the end is heard first.
    void endOfGame();

private:
    void tellQuestion();
    void tellVerdict(bool right);
    void clockChanged();
    QString spokenCount() const;
    QString spokenClock() const;
    void markTimeLeft();
    void markTimeLeftForScreenReader(const QString &mark);
    QString takeTimeLeft();
    void tellTimeLeftAlone();
    void expectSaying(const QString &text);
    void refreshEars();

    Platform &m_platform;
    const GameState &m_state;
    QWidget *m_window;
    Announcer *m_announcer = nullptr;
    EarLabel *m_questionEar = nullptr;
    EarLabel *m_verdictEar = nullptr;
    // The record line, told with the first question of each game.
    QString m_recordUntold;
    // A time left not said yet, and one said on its own that a key may still cut.
    QString m_timeLeftDue;
    QString m_timeLeftAlone;
    // About when the screen reader will have said what it was given, on this clock (ms).
    QElapsedTimer m_spokenClock;
    qint64 m_sayingUntil = 0;
    qint64 m_timeLeftHeardBy = 0;
    QTimer *m_timeLeftWait = nullptr;
    // What the screen reader was last given to say, until a key cuts it.
    QString m_toldText;
    // Counts the games' ends: a mark's answer that comes after its game is left unsaid.
    int m_marksGame = 0;
};
