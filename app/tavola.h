#pragma once

#include "app/gamestate.h"
#include "app/tavolacontrols.h"
#include "platform/platform.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class Announcer;
class EarLabel;
class FirstQuestionCue;
class QMessageBox;
class QTimer;
class WarmUp;

// The game's one window: the controls the player sees (built from their table), the game's
// variables and rules (GameState), and the event handlers between the two, which read and write
// the controls and call the rules.
class Tavola : public QMainWindow, private TavolaControls
{
    Q_OBJECT

public:
    explicit Tavola(Platform &platform, QWidget *parent = nullptr);
    ~Tavola() override;

    // The start-up: runs the load handler, then shows the window maximized. The activation that
    // follows sets the first question.
    void loadAndShow();

    GameState &state() { return m_state; }
    const GameState &state() const { return m_state; }
    Canvas *canvas() const { return m_canvas; }

    // The click handler of cmdNext; also called by the activation.
    void NewQuestion();
    // The tick of Timer1.
    void timerTick();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureBuilt();
    void createTimer();
    void makeControls();
    bool handleEnterKey(QObject *watched, QKeyEvent *key);
    bool openMenuBar(QObject *watched);
    bool isFirstDeliveryHere(QObject *watched) const;
    // Runs a handler; a run-time error raised inside shows the error box and ends the program.
    void guarded(const std::function<void()> &handler);
    BoxButton messageBox(const QString &text, BoxButtons buttons = BoxButtons::Ok,
                         BoxIcon icon = BoxIcon::None, BoxButton defaultButton = BoxButton::Ok,
                         const QString &title = QString());
    QString inputBox(const QString &prompt, const QString &title = QString());
    void endProgram(int exitCode);

    // Start-up and new game.
    void load();
    void unload();
    void activated();
    void resized();
    void newGameClicked();
    void giveFocusBack();

    // Play.
    int answerKeyPress(int keyAscii);
    void judgeAnswer();
    void PlayWave(const QString &path);
    void paintBands();
    void StartClock();

    // What a screen reader is told (app/speech.cpp).
    void buildEars();
    QString spokenCount() const;
    QString spokenClock() const;
    void tellQuestion(const QString &question, const QString &record);
    void tellVerdict();
    void markTimeLeft();
    void markTimeLeftForScreenReader(const QString &mark);
    QString takeTimeLeft();
    void tellTimeLeftAlone();
    void keyPressedWhileTold();
    void expectSaying(const QString &text);
    void forgetTimeLeft();
    void refreshEars();
    void earForBox(QMessageBox *box);

    // Game end (its rules are in record/gameend.cpp).
    void exitClicked();
    void FinishGame();
    void CheckRecordAndQuit();

    Platform &m_platform;
    GameState m_state;
    bool m_gameEnding = false;
    bool m_ended = false;
    // The record line is told with the first question of each game.
    bool m_recordUntold = false;
    WarmUp *m_warmUp = nullptr;
    FirstQuestionCue *m_firstQuestion = nullptr;
    // The control that last had the keyboard, which the menu bar takes while it is open.
    QPointer<QWidget> m_controlFocus;

    QTimer *Timer1 = nullptr;
    Announcer *m_announcer = nullptr;
    EarLabel *m_questionEar = nullptr;
    EarLabel *m_verdictEar = nullptr;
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
