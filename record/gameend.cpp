/*
 * Compares in memory first, so a score that is no better never touches the files.
 */
#include "record/gameend.h"

#include "record/recordstore.h"

bool saveRecordIfBeaten(const FinishedGame &game)
{
    if (!beatsRecord(game.recordText, game.scoreText))
        return false;
    return writeRecordPairIfBeaten(scoreFilePath(game.recordDir), game.scoreText,
                                   nameFilePath(game.recordDir), game.playerName);
}
