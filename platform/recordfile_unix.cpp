#include "platform/recordfile.h"

#include "platform/codepage.h"
#include "platform/recordcore_unix.h"
#include "platform/systemname_unix.h"
#include "rules/runtimeerror.h"

#include <cerrno>
#include <string>
#include <vector>

namespace {

using RecordPolicy::Failure;

int numberOf(long error)
{
    switch (error) {
    case ENOENT:
        return RuntimeError::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case UnixRecord::othersOwn:
    case UnixRecord::othersMayWrite:
    case UnixRecord::moreNames:
        return RuntimeError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return RuntimeError::DiskFull;
    default:
        return RuntimeError::PathFileAccess;
    }
}

QString line(const Failure &failed)
{
    // In the player's character set, as the folders were named and the system words its
    // reasons.
    return fromCodePage(QByteArray::fromStdString(failed.where)) + QStringLiteral(": ")
            + fromCodePage(QByteArray::fromStdString(UnixRecord::reason(failed.code)));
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
    raiseOn(UnixRecord::readAll(nameBytes(path), bytes));
    return QByteArray::fromStdString(bytes);
}

QByteArray readCommitted(const QStringList &paths, qsizetype file)
{
    std::vector<std::string> names;
    for (const QString &path : paths)
        names.push_back(nameBytes(path));
    std::string bytes;
    raiseOn(UnixRecord::readCommitted(names, std::size_t(file), bytes));
    return QByteArray::fromStdString(bytes);
}

void createIfMissing(const QString &path)
{
    raiseOn(UnixRecord::createIfMissing(nameBytes(path)));
}

bool replaceWhole(const QList<Replacement> &files, const RecordPolicy::StillWanted &stillWanted)
{
    std::vector<UnixRecord::Replacement> replacements;
    for (const Replacement &file : files)
        replacements.push_back({nameBytes(file.path), file.bytes.toStdString()});
    bool written = false;
    raiseOn(UnixRecord::replaceWhole(replacements, stillWanted, written));
    return written;
}

void settle(const QStringList &paths)
{
    std::vector<std::string> names;
    for (const QString &path : paths)
        names.push_back(nameBytes(path));
    raiseOn(UnixRecord::settle(names));
}

} // namespace RecordFile
