#pragma once

#include <QString>

class Platform;

// The record files: the best score and its holder's name, one line of 8-bit text each, kept in
// the record directory between runs. Every operation opens and closes its file itself; a failure
// raises RuntimeError naming the file and the system's reason.

// The record directory, always ending with a separator (a root keeps its single one). Where an
// earlier version kept the record in another folder, its pair is carried over first
// (carryOverRecordPair).
QString GetSystemDir(Platform &platform);
// Copies the pair that formerDir holds into recordDir while the pair there holds nothing yet
// (both files missing or empty), so that the record stays when its folder moves. The old files
// keep their bytes. A former pair that cannot be read is told on stderr and left for the next
// start; a failure to write the new pair raises, as creating it would.
void carryOverRecordPair(const QString &formerDir, const QString &recordDir);
// Makes sure the file exists: creates it empty, leaves an existing one untouched.
void Creafiletxt(const QString &nomefile);
// The file's whole content, line end included.
QString Leggifiletxt(const QString &nomefile);
// Replaces the file's content with testo and a CR LF. The old content stays whole until the new
// one is safely on disk.
void Scrivifiletxt(const QString &nomefile, const QString &testo);

// Scrivifiletxt for the score file and the name file as one, for a new record: written only when
// score still beats the record that the score file holds under the write's lock, which another
// game may have raised since start-up. Whatever fails or stops the program, the pair on disk is
// the old one or the new one, each file whole, once settleRecordPair has seen it. True when it
// was written.
bool writeRecordPairIfBeaten(const QString &scoreFile, const QString &score,
                             const QString &nameFile, const QString &name);
// Puts the pair back together when a program was stopped in the middle of writing it; start-up
// calls it before it reads the files. When that fails, it is told on stderr and everything is left
// for the next start: this one goes on with the files as they are.
void settleRecordPair(const QString &scoreFile, const QString &nameFile);

// recordDir + separator + file name, as start-up and the game end build the paths: the record
// directory already ends with a separator, so the path holds two in a row, which the system
// reads as one.
QString scoreFilePath(const QString &recordDir);
QString nameFilePath(const QString &recordDir);

// The game end's comparison: the record from its label text by the leading-number reading, the
// score from the score label; only a strictly better score is a new record.
bool beatsRecord(const QString &recordText, const QString &scoreText);
