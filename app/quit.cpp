/*
 * Ends the game: the exit click goes straight to the record check, FinishGame says its farewell
 * first, and both then end the program with code 0.
 */
#include "app/tavola.h"

#include "app/gamelabel.h"
#include "app/texts.h"
#include "record/gameend.h"
#include "rules/numbers.h"

void Tavola::exitClicked()
{
    CheckRecordAndQuit();
}

void Tavola::FinishGame()
{
    m_gameEnding = true;
    // The farewell is said whole: no time left after it.
    forgetTimeLeft();
    messageBox(QString::fromUtf16(Texts::farewell) + formatPlain(m_state.secondsBudget),
               BoxButtons::Ok, BoxIcon::None, BoxButton::Ok,
               QString::fromUtf16(Texts::farewellTitle) + m_platform.todayShortDate());
    CheckRecordAndQuit();
}

void Tavola::CheckRecordAndQuit()
{
    // Set here too, because the exit click arrives without passing through FinishGame.
    m_gameEnding = true;
    forgetTimeLeft();
    if (saveRecordIfBeaten(
                {lblpunti->text(), lblScore->text(), lblnome1->text(), m_state.recordDir}))
        messageBox(QString::fromUtf16(Texts::newRecord));
    endProgram(0);
}
