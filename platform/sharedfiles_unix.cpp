/*
 * Rotates two files per record through three names, so that a whole new record goes in without a
 * file being created. Each step builds its name with nameOf(), relative to the folder descriptor,
 * and reports errno or a refusal code as a Failure. Files are judged by problemOf(), first by name
 * in locate() and again on the descriptor once opened. Two things carry over between steps for
 * each file: the spare's descriptor, from writeTemporary() to release(), and keptMade, from
 * keepOld() to removeKept(); one object must therefore serve a whole write.
 */
#include "platform/sharedfiles_unix.h"

#include "platform/keeperprotocol.h"
#include "platform/keeperrequest.h"
#include "platform/retried_unix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using RecordPolicy::Failure;
using RecordPolicy::Kind;
using RecordPolicy::Name;

namespace {

// Neither a fifo nor a device may make the keeper wait in open().
constexpr int noWaiting = O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;

// Far above what a record file of the keeper's holds, so that reading one stays bounded.
constexpr std::size_t readLimit = 2 * Keeper::maxRequestBytes;

// Callers pass errno straight from the failing call, so it is read before later work such as
// close() can change it. The where field stays empty here; whoever shows the failure derives it
// from file and name.
Failure failure(long code, std::size_t file, Name name = Name::Record)
{
    Failure failed;
    failed.code = code;
    failed.file = file;
    failed.name = name;
    return failed;
}

// write() may take fewer bytes than it was given: of 10 bytes with 4 taken, data moves on by 4 and
// 6 are left. Empty bytes succeed without a call. On false, errno is still that of the failed
// write, and writeTemporary() reports it.
bool writeAll(int fd, const std::string &bytes)
{
    const char *data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t done = retried([&] { return ::write(fd, data, left); });
        if (done < 0)
            return false;
        data += done;
        left -= std::size_t(done);
    }
    return true;
}

} // namespace

SharedFiles::SharedFiles(int folder, gid_t group) : m_folder(folder), m_group(group)
{
    // The order is part of the interface: index 0 is the score and 1 the name, and the code that
    // turns a failure into a shown path counts on it.
    m_files[0].base = KeeperProtocol::scoreFile;
    m_files[1].base = KeeperProtocol::nameFile;
}

// Closes a spare that no release() reached, as after an early failure. release() sets the field to
// -1, so nothing is closed twice.
SharedFiles::~SharedFiles()
{
    for (File &file : m_files) {
        if (file.temporary >= 0)
            ::close(file.temporary);
    }
}

long SharedFiles::problemOf(const struct stat &info, gid_t group)
{
    // The type comes first, so that a directory or a link is reported as such whoever owns it.
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : KeeperProtocol::notRegular;
    if (info.st_uid != 0 || info.st_gid != group)
        return KeeperProtocol::othersOwn;
    if (info.st_mode & S_IWOTH)
        return KeeperProtocol::othersMayWrite;
    return 0;
}

std::string SharedFiles::nameOf(std::size_t file, Name name) const
{
    switch (name) {
    case Name::Temporary:
        return m_files[file].base + KeeperProtocol::temporarySuffix;
    case Name::Kept:
        return m_files[file].base + KeeperProtocol::keptSuffix;
    // The calls are relative to m_folder, so the folder itself is the dot, whichever file is asked
    // for.
    case Name::Folder:
        return ".";
    case Name::Record:
        break;
    }
    return m_files[file].base;
}

int SharedFiles::statOf(std::size_t file, Name name, struct stat &info) const
{
    const std::string named = nameOf(file, name);
    return retried([&] { return ::fstatat(m_folder, named.c_str(), &info, AT_SYMLINK_NOFOLLOW); });
}

Failure SharedFiles::compare(std::size_t file, Name one, Name other, bool &same) const
{
    same = false;
    struct stat first, second;
    if (statOf(file, one, first) != 0)
        return errno == ENOENT ? Failure() : failure(errno, file, one);
    if (statOf(file, other, second) != 0)
        return errno == ENOENT ? Failure() : failure(errno, file, other);
    // Two names are hard links to one file exactly when both device and inode agree; an inode
    // number alone is unique only within its file system.
    same = first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return {};
}

// A missing record is a failure here (ENOENT), not a false exists, because nothing in this class
// could create it. exists is set only when every check has passed.
Failure SharedFiles::locate(std::size_t file, bool writing, bool &exists)
{
    struct stat info;
    if (statOf(file, Name::Record, info) != 0)
        return failure(errno, file);
    if (const long problem = problemOf(info, m_group))
        return failure(problem, file);
    // Its kept name is the one other name it may have, while a write was stopped.
    if (info.st_nlink != 1) {
        bool kept = false;
        if (Failure failed = compare(file, Name::Record, Name::Kept, kept))
            return failed;
        // With two links, the kept name must account for the second one. Three links, or two while
        // the kept name is missing or leads to another file, mean a name elsewhere through which
        // the content could be changed.
        if (info.st_nlink != 2 || !kept)
            return failure(KeeperProtocol::moreNames, file);
    }
    // The spare too, before anything is written: a write refused later would leave the other
    // file's spare filled. A stopped write may have left it under the kept name.
    if (statOf(file, Name::Temporary, info) == 0) {
        if (const long problem = problemOf(info, m_group))
            return failure(problem, file, Name::Temporary);
        if (info.st_nlink != 1)
            return failure(KeeperProtocol::moreNames, file, Name::Temporary);
    } else if (errno != ENOENT) {
        return failure(errno, file, Name::Temporary);
    }
    const std::string base = nameOf(file, Name::Record);
    // AT_EACCESS asks for the effective ids, which carry the group a setgid program gains; without
    // it the real ids, the caller's, would be tested.
    if (writing
        && retried([&] {
               return ::faccessat(m_folder, base.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
           }) != 0)
        return failure(errno, file);
    exists = true;
    return {};
}

Failure SharedFiles::readRecord(std::size_t file, std::string &bytes)
{
    return read(file, Name::Record, bytes);
}

Failure SharedFiles::readKept(std::size_t file, std::string &bytes)
{
    return read(file, Name::Kept, bytes);
}

Failure SharedFiles::read(std::size_t file, Name name, std::string &bytes)
{
    bytes.clear();
    const std::string named = nameOf(file, name);
    const int fd = retried([&] { return ::openat(m_folder, named.c_str(), O_RDONLY | noWaiting); });
    if (fd < 0)
        return failure(errno, file, name);
    Failure failed;
    struct stat info;
    // The descriptor is examined rather than the name, so the file that passes is the very one
    // read below, even if the name is changed meanwhile.
    if (retried([&] { return ::fstat(fd, &info); }) != 0)
        failed = failure(errno, file, name);
    else if (const long problem = problemOf(info, m_group))
        failed = failure(problem, file, name);
    char chunk[16384];
    // A failed check skips the loop, so every path after the open reaches the one close(). The
    // limit is tested before appending, so bytes never grows past readLimit; after a failure it
    // may hold a part of the file.
    while (!failed) {
        const ssize_t got = retried([&] { return ::read(fd, chunk, sizeof chunk); });
        if (got < 0)
            failed = failure(errno, file, name);
        else if (got == 0)
            break;
        else if (bytes.size() + std::size_t(got) > readLimit)
            failed = failure(EFBIG, file, name);
        else
            bytes.append(chunk, std::size_t(got));
    }
    ::close(fd);
    return failed;
}

Failure SharedFiles::writeTemporary(std::size_t file, const std::string &bytes)
{
    File &held = m_files[file];
    const std::string name = nameOf(file, Name::Temporary);
    // Without O_CREAT a missing spare is an ENOENT failure. The descriptor is stored at once, so
    // the returns below leave closing to release() or the destructor; release() must come before
    // another write of the same file.
    held.temporary = retried([&] { return ::openat(m_folder, name.c_str(), O_RDWR | noWaiting); });
    const int fd = held.temporary;
    if (fd < 0)
        return failure(errno, file, Name::Temporary);
    struct stat info;
    if (retried([&] { return ::fstat(fd, &info); }) != 0)
        return failure(errno, file, Name::Temporary);
    if (const long problem = problemOf(info, m_group))
        return failure(problem, file, Name::Temporary);
    // A spare with a second name could be the record itself, and the truncation below would then
    // empty the record.
    if (info.st_nlink != 1)
        return failure(KeeperProtocol::moreNames, file, Name::Temporary);
    // Nothing is changed until the checks above have passed. The fsync must precede the rename, or
    // after a crash the record's name could lead to content that never reached the disk. A failure
    // here spoils only the spare.
    if (retried([&] { return ::ftruncate(fd, 0); }) != 0 || !writeAll(fd, bytes)
        || retried([&] { return ::fsync(fd); }) != 0)
        return failure(errno, file, Name::Temporary);
    return {};
}

Failure SharedFiles::look(std::size_t file, Name name, Kind &kind)
{
    struct stat info;
    const bool there = statOf(file, name, info) == 0;
    if (!there && errno != ENOENT)
        return failure(errno, file, name);
    // A link counts as Other, like a directory, since statOf() does not follow it.
    kind = !there ? Kind::Missing : S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
    return {};
}

Failure SharedFiles::keptIsRecord(std::size_t file, bool &isRecord)
{
    return compare(file, Name::Kept, Name::Record, isRecord);
}

Failure SharedFiles::keepOld(std::size_t file)
{
    // The repair before the write took every kept name away.
    struct stat info;
    if (statOf(file, Name::Kept, info) == 0)
        return failure(EEXIST, file, Name::Kept);
    const std::string base = nameOf(file, Name::Record);
    const std::string kept = nameOf(file, Name::Kept);
    // A second name for the same file: a copy would be a new file, the caller's.
    if (retried([&] { return ::linkat(m_folder, base.c_str(), m_folder, kept.c_str(), 0); }) != 0)
        return failure(errno, file, Name::Kept);
    // Set only once the link exists, so that removeKept() never takes away a kept name this object
    // did not make.
    m_files[file].keptMade = true;
    return {};
}

// Putting the old file back needs its own path. Say the record was A and the spare B: after the
// replacement the record is B, kept is A and no spare is left. The exchange gives record A and
// kept B, and remove() then turns B into the spare. A plain rename would drop B's last name and
// lose it.
Failure SharedFiles::move(std::size_t file, Name from, Name to)
{
    const std::string source = nameOf(file, from);
    const std::string target = nameOf(file, to);
    if (from == Name::Kept && to == Name::Record) {
        // Still the old file: nothing to put back.
        bool same = false;
        if (Failure failed = compare(file, Name::Kept, Name::Record, same))
            return failed;
        if (same)
            return {};
        // The new file stays, under the kept name, as the next spare.
        if (retried([&] {
                return ::renameat2(m_folder, source.c_str(), m_folder, target.c_str(),
                                   RENAME_EXCHANGE);
            })
            != 0)
            return failure(errno, file, to);
        return {};
    }
    // Renaming the spare over the record takes only the record's name from the old file, which
    // lives on under the kept name; so keepOld() must have come first.
    if (retried([&] { return ::renameat(m_folder, source.c_str(), m_folder, target.c_str()); })
        != 0)
        return failure(errno, file, to);
    return {};
}

Failure SharedFiles::remove(std::size_t file, Name name)
{
    // The records and their spares stay: nothing could make them again.
    if (name != Name::Kept)
        return {};
    struct stat kept;
    if (statOf(file, Name::Kept, kept) != 0)
        return errno == ENOENT ? Failure() : failure(errno, file, Name::Kept);
    const std::string keptName = nameOf(file, Name::Kept);
    // Whatever cannot be looked at stays: the old file may be the one spare left.
    struct stat spare;
    const bool spareMissing = statOf(file, Name::Temporary, spare) != 0;
    if (spareMissing && errno != ENOENT)
        return failure(errno, file, Name::Temporary);
    bool isRecord = false;
    if (Failure failed = compare(file, Name::Kept, Name::Record, isRecord))
        return failed;
    // After a finished write the record is B, kept is A and the spare is missing, so A becomes the
    // next spare. After a stop before the rename, kept and record are both A and B is still the
    // spare, so only the extra name goes. Renaming in that case would make spare and record one
    // file.
    if (S_ISREG(kept.st_mode) && spareMissing && !isRecord) {
        const std::string spareName = nameOf(file, Name::Temporary);
        if (retried([&] {
                return ::renameat(m_folder, keptName.c_str(), m_folder, spareName.c_str());
            })
            != 0)
            return failure(errno, file, Name::Kept);
        return {};
    }
    const int flags = S_ISDIR(kept.st_mode) ? AT_REMOVEDIR : 0;
    if (retried([&] { return ::unlinkat(m_folder, keptName.c_str(), flags); }) != 0
        && errno != ENOENT)
        return failure(errno, file, Name::Kept);
    return {};
}

Failure SharedFiles::removeKept(std::size_t file)
{
    if (!m_files[file].keptMade)
        return {};
    // Cleared before the attempt, so a second call does nothing even when this one fails.
    m_files[file].keptMade = false;
    return remove(file, Name::Kept);
}

// The flag to remove the temporary is ignored: the spare has to outlast a dropped or failed write.
Failure SharedFiles::release(std::size_t file, bool)
{
    File &held = m_files[file];
    if (held.temporary >= 0)
        ::close(held.temporary);
    held.temporary = -1;
    return {};
}

Failure SharedFiles::makeDurable()
{
    // Syncing the folder is what puts the renames on disk. EINVAL means that the file system
    // cannot sync a folder, and is let pass.
    if (retried([this] { return ::fsync(m_folder); }) != 0 && errno != EINVAL)
        return failure(errno, 0, Name::Folder);
    return {};
}

Failure SharedFiles::notOurs(std::size_t file, Name name)
{
    struct stat info;
    // If the name has vanished since it was looked at, that error is reported instead.
    if (statOf(file, name, info) != 0)
        return failure(errno, file, name);
    return failure(S_ISDIR(info.st_mode) ? EISDIR : KeeperProtocol::notRegular, file, name);
}
