#include "platform/recordfile.h"

#include "platform/recordcore_win.h"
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

int numberOf(long code)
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

QString line(const WinRecord::Failure &failed)
{
    return QString::fromStdWString(failed.where) + QStringLiteral(": ")
            + QString::fromStdWString(WinRecord::reason(failed.code));
}

} // namespace

namespace RecordFile {

void raiseOn(const RecordPolicy::Failure &failed)
{
    if (!failed)
        return;
    QString detail = line(failed);
    for (const RecordPolicy::Failure &also : failed.also)
        detail += u'\n' + line(also);
    throw RuntimeError(numberOf(failed.code), detail);
}

QByteArray readAll(const QString &path)
{
    std::string bytes;
    raiseOn(WinRecord::readAll(windowsPath(path), bytes));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray readCommitted(const QStringList &paths, qsizetype file)
{
    std::vector<std::wstring> names;
    for (const QString &path : paths)
        names.push_back(windowsPath(path));
    std::string bytes;
    raiseOn(WinRecord::readCommitted(names, std::size_t(file), bytes));
    return QByteArray::fromStdString(bytes);
}

void createIfMissing(const QString &path)
{
    raiseOn(WinRecord::createIfMissing(windowsPath(path)));
}

bool replaceWhole(const QList<Replacement> &files, const RecordPolicy::StillWanted &stillWanted)
{
    std::vector<WinRecord::Replacement> replacements;
    for (const Replacement &file : files)
        replacements.push_back({windowsPath(file.path), file.bytes.toStdString()});
    bool written = false;
    raiseOn(WinRecord::replaceWhole(replacements, stillWanted, written));
    return written;
}

void settle(const QStringList &paths)
{
    std::vector<std::wstring> names;
    for (const QString &path : paths)
        names.push_back(windowsPath(path));
    raiseOn(WinRecord::settle(names));
}

} // namespace RecordFile
