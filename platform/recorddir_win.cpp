#include "platform/realplatform.h"

#include "platform/winapi_win.h"

QString systemRecordDirectory()
{
    // From the ANSI code page, as the record store hands texts to the system in it too.
    const std::string directory = windowsDirectory();
    return QString::fromLocal8Bit(directory.data(), qsizetype(directory.size()));
}
