#pragma once

#include <QString>

// What the game end reads off the window when the game is over.
struct FinishedGame
{
    QString recordText; // the record as start-up read it from the score file
    QString scoreText; // the player's right answers
    QString playerName;
    QString recordDir; // ends with a separator
};

// The record check of the game end: only a score strictly better than the record is stored,
// score file and name file together, and only if it still beats the record on disk when the
// write holds its lock (two games may end at once). True when it was stored, and the player is to
// be congratulated. A pair that cannot be written raises RuntimeError; the files are then the old
// pair or, when only making it durable failed, the new one.
bool saveRecordIfBeaten(const FinishedGame &game);
