#pragma once

#include <QString>

// What a screen reader announces of the game, in the window's own words.

// "Quanto fa 2 per 5?"
QString spokenQuestion(int firstFactor, int secondFactor);
// The bottom line read as one sentence: "Il record è di Zeno con punti 7."; empty when there is
// no record on file yet. The texts are as the labels show them, line ends included.
QString spokenRecord(const QString &holder, const QString &points);
// The verdict as the window shows it, then the three counters under their captions.
QString spokenVerdict(const QString &verdict, const QString &right, const QString &wrong,
                      const QString &total);
// "Tempo restante 2 minuti", "Tempo restante 1 minuto e 30 secondi", "Tempo restante 10 secondi".
QString spokenTimeLeft(int minutes, int seconds);
// Whether the time left is told at this display: on each whole minute, and more often in the
// last one, which a player should not miss.
bool isTimeLeftTold(int minutes, int seconds);
