#include "app/tavola.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/gamelabel.h"
#include "app/questionlogic.h"
#include "app/texts.h"
#include "rules/numbers.h"

#include <QDir>
#include <QToolButton>

int Tavola::answerKeyPress(int keyAscii)
{
    const qint16 code = qint16(keyAscii);
    if (code == KeyCode::backspace || (code >= KeyCode::digitZero && code <= KeyCode::digitNine))
        return keyAscii;
    if (code == KeyCode::carriageReturn) {
        judgeAnswer();
        return keyAscii;
    }
    return KeyCode::dropped;
}

void Tavola::judgeAnswer()
{
    const QString cueFolder = m_platform.programFolder() + QDir::separator()
            + QString::fromUtf16(Texts::cueFolder) + QDir::separator();
    if (isRightAnswer(txtAnswer->text(), m_state.expectedProduct)) {
        m_state.correctCount = checkedAdd16(m_state.correctCount, 1);
        lblMessage->setText(QString::fromUtf16(Texts::rightVerdict) + m_state.playerName
                            + QString::fromUtf16(Texts::rightVerdictTail));
        PlayWave(cueFolder + QString::fromUtf16(Texts::rightCue));
    } else {
        m_state.wrongCount = checkedAdd16(m_state.wrongCount, 1);
        lblMessage->setText(QString::fromUtf16(Texts::wrongVerdict)
                            + formatPlain(m_state.expectedProduct));
        PlayWave(cueFolder + QString::fromUtf16(Texts::wrongCue));
        // Clears the bands too: the window stays black until the next question.
        m_canvas->setBackgroundColor(Qt::black);
        lblScore1->setText(formatPlain(m_state.wrongCount));
    }
    lblScore->setText(formatPlain(m_state.correctCount));
    lblScore2->setText(formatPlain(checkedAdd16(m_state.correctCount, m_state.wrongCount)));
    // Before the focus moves, so that the screen reader finds the verdict there.
    tellVerdict();
    cmdNext->setEnabled(true);
    // As after Tab, so the button shows its focus ring: a child sees where Enter goes. A click
    // of the mouse takes the rings away again, as Qt does.
    setAttribute(Qt::WA_KeyboardFocusChange);
    cmdNext->setFocus(Qt::TabFocusReason);
}

void Tavola::PlayWave(const QString &path)
{
    m_platform.playWave(path.toLocal8Bit());
}
