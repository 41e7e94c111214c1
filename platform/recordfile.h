#pragma once

#include "platform/recordpolicy.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The record files on disk, for the game: each system's record core (recordcore_unix.h,
// recordcore_win.h) under the game's texts and its run-time error. Each call opens and closes
// what it needs, retries what a signal interrupted, and raises RuntimeError naming the file as
// the player knows it (no doubled separator) with the system's reason. Only a regular file, or a
// link that leads to one, is ever read or written: anything else (a folder, a fifo, a device) is
// refused at once, without waiting on it and without touching it. Where files have owners, a
// record folder or file that is another account's, or a folder that others may write, is
// refused, and a link is followed only to a file of the player's in a folder of the player's; a
// record file of the player's that others may write is closed to them.
namespace RecordFile {

// The file's bytes, all of them.
QByteArray readAll(const QString &path);

// The bytes of file number file of the pair, as the game is to take them: the file's own, or
// while a write of the pair that was stopped between its renames waits for settle(), the old
// content that settle() puts back.
QByteArray readCommitted(const QStringList &paths, qsizetype file);

// Creates the file empty when it is missing; an existing file keeps its bytes.
void createIfMissing(const QString &path);

struct Replacement
{
    QString path;
    QByteArray bytes;
};

// Gives each file its new bytes, all of them or none. Every new content is written whole and on
// disk before the first file is replaced, so the replacements follow each other directly; when a
// later one fails, the earlier ones are put back, and a stop between them is put right by
// settle(). A file that is a link keeps being one: its target gets the bytes. A file that its
// owner made read-only is not replaced. An error once every file is replaced (making that
// durable) still raises, the new contents in place.
// stillWanted, when given, is asked under the write's lock with what the files hold then (another
// game may have written them meanwhile); when it says no, nothing is written. Returns whether the
// files were replaced.
bool replaceWhole(const QList<Replacement> &files,
                  const RecordPolicy::StillWanted &stillWanted = {});

// Finishes what a replaceWhole of these files left when the program was stopped in the middle
// of it (killed, or the machine gone): the files then are all old or all new again. Does nothing,
// at the cost of a look, when no write was stopped; waits for a write under way. When it raises,
// everything is left as it was for the next time.
void settle(const QStringList &paths);

// Raises the run-time error for a failure of the record core's, as the calls above do: its
// number from the failure's code, and a line "name: reason" for it and for each that came of it.
void raiseOn(const RecordPolicy::Failure &failed);

} // namespace RecordFile
