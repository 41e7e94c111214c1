#pragma once

#include <QString>

// What a screen reader is told of the game: the window's own words, worded for the ear (no
// punctuation that is only there for the eye, no figure a voice would stumble on).

// "2 per 5": the question, its number last, so that it is heard soonest after the factor.
QString spokenQuestion(int firstFactor, int secondFactor);
// The bottom line read as one sentence: "Il record è di Zeno con punti 7."; empty when there is
// no record on file yet. The texts are as the labels show them, line ends included.
QString spokenRecord(const QString &holder, const QString &points);
// The verdict as the window shows it, as one sentence: "Esatto! Dora sei forte!",
// "Sbagliato!! 10."
QString spokenVerdict(const QString &verdict);
// The three counters as the labels show them: "Risposte esatte 3, errate 1, totali 4."
QString spokenCounters(const QString &right, const QString &wrong, const QString &total);
// "Tempo restante 2 minuti.", "Tempo restante 1 minuto e 30 secondi.",
// "Tempo restante 10 secondi."
QString spokenTimeLeft(int minutes, int seconds);
// A box's text or title worded for the ear: a colon that only sets off what follows becomes a
// comma, letters spaced out for the eye ("C A M P I O N E") make one word again, and the
// strokes of a date ("25/12/26") become blanks. Any other text is given back as it is.
QString spokenBoxText(const QString &shown);
// Whether the time left is told at this display: on each whole minute, and more often in the
// last one, which a player should not miss.
bool isTimeLeftTold(int minutes, int seconds);
