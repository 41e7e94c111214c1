#include "app/tavola.h"

#include "app/gamelabel.h"
#include "app/texts.h"
#include "platform/numbers.h"
#include "platform/runtimeerror.h"
#include "record/recordstore.h"

void Tavola::exitClicked()
{
    CheckRecordAndQuit();
}

void Tavola::FinishGame()
{
    m_gameEnding = true;
    messageBox(QString::fromUtf16(Texts::farewell) + formatPlain(m_state.secondsBudget),
               BoxButtons::Ok, BoxIcon::None, BoxButton::Ok,
               QString::fromUtf16(Texts::farewellTitle) + m_platform.todayShortDate());
    CheckRecordAndQuit();
}

void Tavola::CheckRecordAndQuit()
{
    m_gameEnding = true;
    if (!beatsRecord(lblpunti->text(), lblScore->text())) {
        endProgram(0);
        return;
    }
    const QString scoreFile = scoreFilePath(m_state.recordDir);
    const QString nameFile = nameFilePath(m_state.recordDir);
    // A new score beside the old holder's name would credit the wrong player: when the name
    // cannot be written, the old score goes back.
    const auto oldScore = recordSnapshot(scoreFile);
    Scrivifiletxt(scoreFile, lblScore->text());
    try {
        Scrivifiletxt(nameFile, lblnome1->text());
    } catch (const RuntimeError &nameError) {
        try {
            restoreRecord(scoreFile, oldScore);
        } catch (const RuntimeError &restoreError) {
            throw RuntimeError(nameError.number(),
                               nameError.detail() + u'\n' + restoreError.detail());
        }
        throw;
    }
    messageBox(QString::fromUtf16(Texts::newRecord));
    endProgram(0);
}
