#pragma once

// Reading and planting record files byte for byte.

#include "platform/recordfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace RecordFiles {

// What bytesOf gives for a file that is not there.
inline const QByteArray absent = QByteArrayLiteral("<absent>");

// What bytesOf gives for something that is no regular file (opening a fifo would wait).
inline const QByteArray notAFile = QByteArrayLiteral("<not a file>");

inline QByteArray bytesOf(const QString &path)
{
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return notAFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return absent;
    return file.readAll();
}

// False when the file could not be written whole: callers QVERIFY it, so a failed set-up stops
// the test there.
inline bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

// Everything in a folder, hidden and special files included: leftovers show up here.
inline QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The pair as the game end writes it, the same bytes through the same replacement, but whatever
// the score file holds: for writers that must write every time.
inline void writeRecordPair(const QString &scoreFile, const QString &score,
                            const QString &nameFile, const QString &name)
{
    RecordFile::replaceWhole({{scoreFile, score.toLocal8Bit() + "\r\n"},
                              {nameFile, name.toLocal8Bit() + "\r\n"}});
}

} // namespace RecordFiles
