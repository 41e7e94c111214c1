#include "platform/recordsystem.h"

#include "rules/runtimeerror.h"

#include <QString>

#include <windows.h>

namespace {

// The path as Windows and the player name it: backslashes, and the doubled separator the game
// builds read as one (a network path keeps the two it starts with).
std::wstring windowsPath(const QString &path)
{
    std::wstring name;
    for (QChar c : path) {
        const wchar_t w = c == u'/' ? L'\\' : wchar_t(c.unicode());
        if (w == L'\\' && name.size() > 1 && name.back() == L'\\')
            continue;
        name += w;
    }
    return name;
}

} // namespace

namespace RecordFile {

RecordPolicy::SystemName systemName(const QString &path)
{
    return windowsPath(path);
}

int errorNumber(long code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return RuntimeError::FileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return RuntimeError::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return RuntimeError::DiskFull;
    default:
        return RuntimeError::PathFileAccess;
    }
}

QString toldLine(const RecordPolicy::Failure &failed)
{
    return QString::fromStdWString(failed.where) + QStringLiteral(": ")
            + QString::fromStdWString(WinRecord::reason(failed.code));
}

} // namespace RecordFile
