#pragma once

#include "app/gamestate.h"
#include "app/tavolacontrols.h"
#include "platform/platform.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class FirstQuestionCue;
class Narrator;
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

    // Game end (its rules are in record/gameend.cpp).
    void exitClicked();
    void FinishGame();
    void CheckRecordAndQuit();

    Platform &m_platform;
    GameState m_state;
    bool m_gameEnding = false;
    bool m_ended = false;
    WarmUp *m_warmUp = nullptr;
    FirstQuestionCue *m_firstQuestion = nullptr;
    // The control that last had the keyboard, which the menu bar takes while it is open.
    QPointer<QWidget> m_controlFocus;

    QTimer *Timer1 = nullptr;
    // What a blind player hears.
    Narrator *m_narrator = nullptr;
};
