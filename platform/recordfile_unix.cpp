/*
 * Turns the game's paths into the system's bytes for the record core, and a Failure that comes
 * back into the error number and the line of text that raiseOn throws.
 */
#include "platform/recordsystem.h"

#include "platform/codepage.h"
#include "platform/systemname_unix.h"
#include "rules/runtimeerror.h"

#include <cerrno>

namespace RecordFile {

RecordPolicy::SystemName systemName(const QString &path)
{
    return nameBytes(path);
}

int errorNumber(long error)
{
    switch (error) {
    case ENOENT:
        return RuntimeError::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    // The core's own codes share this switch with errno values, so they must differ from each
    // errno named here.
    case UnixRecord::othersOwn:
    case UnixRecord::othersMayWrite:
    case UnixRecord::moreNames:
        return RuntimeError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return RuntimeError::DiskFull;
    // A code not named above, such as EIO or EISDIR, ends here.
    default:
        return RuntimeError::PathFileAccess;
    }
}

QString toldLine(const RecordPolicy::Failure &failed)
{
    // In the player's character set, as the folders were named and the system words its
    // reasons.
    return fromCodePage(QByteArray::fromStdString(failed.where)) + QStringLiteral(": ")
            + fromCodePage(QByteArray::fromStdString(UnixRecord::reason(failed.code)));
}

} // namespace RecordFile
