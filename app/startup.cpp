#include "app/tavola.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/clocklogic.h"
#include "app/gamelabel.h"
#include "app/texts.h"
#include "record/recordstore.h"
#include "rules/numbers.h"

#include <QTimer>
#include <QToolButton>

void Tavola::load()
{
    m_state.correctCount = 0;
    m_state.wrongCount = 0;
    // No tick while the name is asked and the player greeted.
    Timer1->stop();
    prepareWhilePromptWaits();
    m_state.playerName = inputBox(QString::fromUtf16(Texts::askName));
    messageBox(u' ' + m_state.playerName + QString::fromUtf16(Texts::greetingTail));
    finishPreparing();
    lblnome1->setText(m_state.playerName);
    StartClock();
    m_state.correctCount = 0;
    m_state.wrongCount = 0;
    m_state.recordDir = GetSystemDir(m_platform);
    const QString scoreFile = scoreFilePath(m_state.recordDir);
    const QString nameFile = nameFilePath(m_state.recordDir);
    settleRecordPair(scoreFile, nameFile);
    Creafiletxt(scoreFile);
    Creafiletxt(nameFile);
    lblpunti->setText(Leggifiletxt(scoreFile));
    lblnome->setText(Leggifiletxt(nameFile));
    m_state.secondsBudget = roundToInt16(double(m_state.clockSeconds) + 900.0);
    lblconto->setText(clockText(m_state));
    m_recordUntold = true;
}

void Tavola::unload()
{
    m_activationPending = false;
    // Nothing of this game is said once the next one has begun.
    forgetTimeLeft();
    hide();
    Timer1->stop();
    Timer1->deleteLater();
    createTimer();
    // The controls go and come back with their design texts; the game's variables stay.
    QWidget *old = takeCentralWidget();
    old->hide();
    old->deleteLater();
    buildControls();
}

void Tavola::activated()
{
    NewQuestion();
    m_platform.prepareSound();
}

void Tavola::resized()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowTitle(QString::fromUtf16(Texts::minimizedCaption));
}

// The menu bar opened from the keyboard held the focus when the box came up, and the window would
// give it back to the menu bar, which no longer listens: the keyboard goes back to the control
// that had it, or to the one the game's rhythm gives it.
void Tavola::giveFocusBack()
{
    QWidget *target = m_controlFocus;
    if (!target || !target->isEnabled() || !target->isVisible())
        target = cmdNext->isEnabled() ? static_cast<QWidget *>(cmdNext) : txtAnswer;
    target->setFocus(Qt::OtherFocusReason);
}

void Tavola::newGameClicked()
{
    const BoxButton answer
            = messageBox(QString::fromUtf16(Texts::newGameQuestion), BoxButtons::YesNo,
                         BoxIcon::Question, BoxButton::No, QString::fromUtf16(Texts::newGameTitle));
    if (answer != BoxButton::Yes) {
        giveFocusBack();
        return;
    }
    // The reply changes nothing: the questions stay those of the table of 2.
    const QString upTo = inputBox(QString::fromUtf16(Texts::tableUpTo));
    if (upTo.isEmpty())
        messageBox(u' ' + m_state.playerName + QString::fromUtf16(Texts::notChosenTail));
    unload();
    loadAndShow();
}
