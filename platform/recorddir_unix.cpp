#include "platform/realplatform.h"

#include "platform/sharedrecord.h"
#include "platform/systemname_unix.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names stay the system's bytes all the way, whatever their encoding.
std::string homeDirectory()
{
    const char *home = std::getenv("HOME");
    if (home && *home)
        return home;
    // Started without a HOME (a service, a bare su): the account's own home.
    if (const passwd *account = getpwuid(getuid()); account && account->pw_dir)
        return account->pw_dir;
    return "/";
}

std::string dataHome()
{
    // The XDG rule: a relative XDG_DATA_HOME is invalid and is ignored.
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    return homeDirectory() + "/.local/share";
}

// Creates each missing folder of the path private (0700), as the XDG rule asks of the data home.
void makePrivatePath(const std::string &path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) == 0)
            chmod(part.c_str(), 0700); // in case the umask took bits off
        if (slash == std::string::npos)
            break;
    }
}

QString accountDirectory()
{
    return QDir::cleanPath(nameText(dataHome() + "/contarella"));
}

} // namespace

QString systemRecordDirectory()
{
    // The machine's record, where the keeper and its folder are installed.
    const QString shared = SharedRecord::folder();
    if (!shared.isEmpty())
        return shared + u'/';
    const QString text = accountDirectory();
    const std::string directory = nameBytes(text);

    struct stat info
    { };
    if (stat(directory.c_str(), &info) != 0 && errno == ENOENT)
        makePrivatePath(directory);
    // Others must not be able to swap the record files under the player: take their write
    // permission away from a folder of ours. A folder of someone else's stays as it is.
    if (stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & (S_IWGRP | S_IWOTH)) && info.st_uid == geteuid())
        chmod(directory.c_str(), 0700);

    // Whatever happened, the path is the answer: if the folder could not be made, the record
    // files cannot be opened either, and that error names the path and the reason.
    return text.endsWith(u'/') ? text : text + u'/';
}

QString systemFormerRecordDirectory()
{
    // Before the machine's record, the account's own.
    if (!SharedRecord::folder().isEmpty())
        return accountDirectory();
    return {};
}
