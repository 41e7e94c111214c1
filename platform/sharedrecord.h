#pragma once

#include <QByteArray>
#include <QString>

// The record that all the machine's accounts share, in a folder that only the record keeper (a
// small setgid program beside the game) writes. The game reads its files directly and has the
// keeper write a new record. Where the keeper or the folder is missing (a build tree, an
// install without root), the game keeps the record per account instead.
namespace SharedRecord {

// The machine's record folder, without a separator at its end, when the game is to use it: the
// keeper lies beside the program, root's and setgid, and the folder is there. Empty otherwise.
QString folder();

// Whether the path, as start-up builds it, names a file of that folder.
bool holds(const QString &path);

// The file's bytes: a regular file of root's in the folder, no link followed. Raises
// RuntimeError naming the file, as a record file of the player's does.
QByteArray read(const QString &path);

// Has the keeper store the score (plain digits) and the name, when the score still beats the
// record on disk under the keeper's lock: true when it was written. What the keeper could not
// do raises RuntimeError naming the file and the reason, as the game's own write would.
bool store(const QString &score, const QString &name);

// A record that an earlier version kept per account goes to the machine's once, where it beats
// it: a mark beside the former files says it went. One that the keeper would never take (a
// score or a name it refuses) is marked without going; one that could not be stored this time
// is told on stderr and tried again at the next start.
void carryOver(const QString &formerScoreFile, const QString &formerNameFile);

} // namespace SharedRecord
