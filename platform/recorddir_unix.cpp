#include "platform/realplatform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString homeDirectory()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return QFile::decodeName(home);
    // Started without a HOME (a service, a bare su): the account's own home.
    if (const passwd *account = getpwuid(getuid()); account && account->pw_dir)
        return QFile::decodeName(account->pw_dir);
    return QStringLiteral("/");
}

QString dataHome()
{
    // The XDG rule: a relative XDG_DATA_HOME is invalid and is ignored.
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return QFile::decodeName(xdg);
    return homeDirectory() + QStringLiteral("/.local/share");
}

// Creates each missing folder of the path private (0700), as the XDG rule asks of the data home.
void makePrivatePath(const QByteArray &path)
{
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (mkdir(part.constData(), 0700) == 0)
            chmod(part.constData(), 0700); // in case the umask took bits off
        if (slash < 0)
            break;
    }
}

} // namespace

QString systemRecordDirectory()
{
    const QString directory = QDir::cleanPath(dataHome() + QStringLiteral("/contarella"));
    const QByteArray native = QFile::encodeName(directory);

    struct stat info
    { };
    if (stat(native.constData(), &info) != 0 && errno == ENOENT)
        makePrivatePath(native);
    // Others must not be able to swap the record files under the player: take their write
    // permission away from a folder of ours. A folder of someone else's stays as it is.
    if (stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & (S_IWGRP | S_IWOTH)) && info.st_uid == geteuid())
        chmod(native.constData(), 0700);

    // Whatever happened, the path is the answer: if the folder could not be made, the record
    // files cannot be opened either, and that error names the path and the reason.
    return directory.endsWith(u'/') ? directory : directory + u'/';
}

QString systemFormerRecordDirectory()
{
    // The record has always been in the data directory here.
    return {};
}
