#include "platform/realplatform.h"

#include <QByteArray>

#include <windows.h>

QString systemRecordDirectory()
{
    // The design's buffer of 128; a longer Windows directory makes the call return the size it
    // needs (the closing zero counted), so ask again with that much room.
    QByteArray buffer(128, '\0');
    UINT count = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    for (int attempt = 0; attempt < 3 && count >= UINT(buffer.size()); ++attempt) {
        buffer = QByteArray(qsizetype(count), '\0');
        count = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    }
    if (count >= UINT(buffer.size()))
        count = 0;
    // From the ANSI code page, as the record store hands texts to the system in it too.
    return QString::fromLocal8Bit(buffer.constData(), qsizetype(count));
}
