#include "platform/recordcore_unix.h"

#include "platform/platformtexts.h"
#include "platform/recordpolicy.h"
#include "platform/retried_unix.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace {

using RecordPolicy::Kind;
using RecordPolicy::Name;
using UnixRecord::Failure;
using UnixRecord::notRegular;
using UnixRecord::othersMayWrite;
using UnixRecord::othersOwn;

long typeError(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : notRegular;
}

// Closes the descriptor on every way out.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) { }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Linux closes the descriptor whatever close() answers, so it is never retried; what it
    // could report of a late write error fsync has already reported.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Neither a fifo nor a device may make the game wait in open(), nor become our controlling
// terminal; the type is checked again on what was opened, in case it changed in between.
constexpr int noWaiting = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A folder held for the *at() calls: nothing can swap it for another under us. A folder the
// player may search but not read still serves.
#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The write bits that let others than the owner write a file.
constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;

// Symbolic links followed on one way before it counts as a loop, as the kernel counts them.
constexpr int mostLinks = 40;

int statOf(int fd, struct stat *info)
{
    return retried([&] { return ::fstat(fd, info); });
}

int statAt(int folder, const std::string &name, struct stat *info)
{
    return retried([&] { return ::fstatat(folder, name.c_str(), info, AT_SYMLINK_NOFOLLOW); });
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, const std::string &bytes)
{
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t done = retried([&] { return ::write(fd, data, left); });
        if (done < 0)
            return false;
        data += done;
        left -= size_t(done);
    }
    return true;
}

// The whole file, from where it was opened; room for all of it is made at once, so that a large
// file is not copied over and over.
bool readFrom(int fd, std::string &bytes)
{
    bytes.clear();
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(size_t(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = retried([&] { return ::read(fd, chunk, sizeof chunk); });
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(chunk, size_t(got));
    }
}

// The mode the file is to have: a file system that keeps no permission bits passes only when the
// file already has it.
bool setMode(int fd, mode_t mode)
{
    if (retried([&] { return ::fchmod(fd, mode); }) == 0)
        return true;
    const int error = errno;
    struct stat info;
    if (statOf(fd, &info) == 0 && (info.st_mode & 07777) == mode)
        return true;
    errno = error;
    return false;
}

// The link's text, whatever its length.
bool linkText(int folder, const std::string &name, std::string &text)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = retried(
                [&] { return ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size()); });
        if (got < 0)
            return false;
        if (size_t(got) < buffer.size()) {
            text.assign(buffer.data(), size_t(got));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> partsOf(const std::string &path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The path as the player is told it: a doubled separator as one, no "." and no separator at its
// end, ".." taking back the step before it.
std::string cleaned(const std::string &path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> kept;
    for (const std::string &part : partsOf(path)) {
        if (part == ".")
            continue;
        if (part == ".." && !kept.empty() && kept.back() != "..")
            kept.pop_back();
        else if (part != ".." || !absolute)
            kept.push_back(part);
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < kept.size(); ++i)
        result += (i > 0 ? "/" : "") + kept[i];
    return result.empty() ? std::string(".") : result;
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string folderPart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

std::string basePart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A buffer for the reentrant account calls, grown while the system asks for more.
template<typename Entry, typename Call>
bool lookUp(Entry &entry, std::vector<char> &buffer, Call call)
{
    buffer.resize(4096);
    for (;;) {
        Entry *found = nullptr;
        const int error = call(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found;
    }
}

// The entries of a POSIX access list as the kernel keeps it in its attribute: a version, then
// tag, permissions and id, little-endian.
constexpr uint16_t aclUser = 0x02;
constexpr uint16_t aclGroupOwner = 0x04;
constexpr uint16_t aclGroup = 0x08;
constexpr uint16_t aclMask = 0x10;
constexpr uint16_t aclWrite = 0x02;

struct AclEntry
{
    uint16_t tag;
    uint16_t permissions;
    uint32_t id;
};

enum class AclRead { None, Read, Unreadable };

AclRead accessList(int fd, std::vector<AclEntry> &entries)
{
#ifdef __linux__
    static const char attribute[] = "system.posix_acl_access";
    unsigned char raw[4 + 8 * 64];
    ssize_t got = retried([&] { return ::fgetxattr(fd, attribute, raw, sizeof raw); });
    // A folder opened only to be walked through is reached again by its name in /proc.
    if (got < 0 && errno == EBADF) {
        const std::string name = "/proc/self/fd/" + std::to_string(fd);
        got = retried([&] { return ::getxattr(name.c_str(), attribute, raw, sizeof raw); });
    }
    if (got < 0)
        return errno == ENODATA || errno == ENOTSUP ? AclRead::None : AclRead::Unreadable;
    if (got < 4 || (got - 4) % 8 != 0)
        return AclRead::Unreadable;
    const auto number = [&](ssize_t at, int bytes) {
        uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = (value << 8) | raw[at + i];
        return value;
    };
    for (ssize_t at = 4; at < got; at += 8)
        entries.push_back({uint16_t(number(at, 2)), uint16_t(number(at + 2, 2)),
                           number(at + 4, 4)});
    return AclRead::Read;
#else
    (void)fd;
    (void)entries;
    return AclRead::None;
#endif
}

} // namespace

namespace UnixRecord {

bool isPrivateGroup(gid_t group, uid_t account)
{
    std::vector<char> buffer;
    passwd person;
    if (!lookUp(person, buffer, [account](passwd *entry, char *data, size_t size, passwd **found) {
            return ::getpwuid_r(account, entry, data, size, found);
        }))
        return false;
    // The account's own group, as useradd -U makes one for it.
    if (person.pw_gid != group)
        return false;
    const std::string name = person.pw_name;
    std::vector<char> groupBuffer;
    struct group entry;
    if (!lookUp(entry, groupBuffer, [group](struct group *out, char *data, size_t size,
                                            struct group **found) {
            return ::getgrgid_r(group, out, data, size, found);
        }))
        return false;
    for (char **member = entry.gr_mem; member && *member; ++member) {
        if (name != *member)
            return false;
    }
    // Nor is it any other account's own group. An account list that cannot be read to its end
    // leaves the question open, and then the group is not taken for private.
    bool alone = true;
    ::setpwent();
    for (;;) {
        errno = 0;
        const passwd *other = ::getpwent();
        if (!other) {
            if (errno != 0 && errno != ENOENT)
                alone = false;
            break;
        }
        if (other->pw_gid == group && other->pw_uid != account)
            alone = false;
    }
    ::endpwent();
    return alone;
}

std::string reason(long code)
{
    switch (code) {
    case notRegular:
        return PlatformTexts::notRegularFile;
    case othersOwn:
        return PlatformTexts::othersOwn;
    case othersMayWrite:
        return PlatformTexts::othersMayWrite;
    case moreNames:
        return PlatformTexts::moreNames;
    default:
        return std::strerror(int(code));
    }
}

std::string told(const Failure &failure)
{
    std::string text = failure.where + ": " + reason(failure.code);
    for (const Failure &also : failure.also)
        text += '\n' + also.where + ": " + reason(also.code);
    return text;
}

} // namespace UnixRecord

namespace {

// One record file: the folder it lies in (a link's target's folder) and its name there, with the
// temporary and the kept old file beside it.
struct Place
{
    std::string given; // the path as the caller gave it
    std::string shown; // the file as the player knows it
    std::string shownFolder;
    int folder = -1; // one of UnixFiles' folders
    std::string base;
    mode_t mode = 0;
    Descriptor temporary; // locked while held
    struct stat temporaryInfo
    { };
    bool keptMade = false;
    dev_t keptDevice = 0;
    ino_t keptInode = 0;
};

// A folder reached step by step, and the path it was reached by.
struct Way
{
    Descriptor folder;
    std::string shown;
};

class UnixFiles final : public RecordPolicy::Files
{
public:
    explicit UnixFiles(const std::vector<std::string> &paths)
        : m_places(paths.size()), m_player(::geteuid())
    {
        for (size_t i = 0; i < m_places.size(); ++i) {
            m_places[i].given = paths[i];
            m_places[i].shown = cleaned(paths[i]);
        }
    }

    std::size_t count() const override { return m_places.size(); }

    Failure locate(std::size_t file, bool writing, bool &exists) override
    {
        Place &place = m_places[file];
        place.base = basePart(place.given);
        place.shownFolder = cleaned(folderPart(place.given));
        if (Failure failed = recordFolder(file))
            return failed;
        struct stat info;
        if (statAt(place.folder, place.base, &info) != 0) {
            if (errno != ENOENT)
                return failure(errno, file);
            exists = false;
            place.mode = newFileMode();
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            if (Failure failed = follow(file, info))
                return failed;
        }
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file);
        // A file of the player's in a folder that only the player may write cannot have been
        // planted: others only lose their write permission on it (a umask of 002 made it so).
        if (ownership(info) == othersMayWrite) {
            const mode_t closed = info.st_mode & 07777 & ~othersWrite;
            if (retried([&] {
                    return ::fchmodat(place.folder, place.base.c_str(), closed, 0);
                })
                != 0)
                return failure(errno, file);
            info.st_mode = (info.st_mode & ~mode_t(07777)) | closed;
        }
        if (const long owner = ownership(info))
            return failure(owner, file);
        // Renaming needs only the folder's permission, so a file made read-only would otherwise
        // be replaced behind its owner's back.
        if (writing
            && retried([&] {
                   return ::faccessat(place.folder, place.base.c_str(), W_OK, AT_EACCESS);
               }) != 0)
            return failure(errno, file);
        exists = true;
        place.mode = info.st_mode & 07777;
        return {};
    }

    Failure prepareDurability() override
    {
        // A folder that may not be read cannot be synced at all; its renames are then as safe as
        // the system makes them.
        for (std::size_t i = 0; i < m_places.size(); ++i) {
            struct stat info;
            if (statOf(m_places[i].folder, &info) != 0)
                return failure(errno, i, Name::Folder);
            bool seen = false;
            for (const Synced &synced : m_synced)
                seen = seen || (synced.device == info.st_dev && synced.inode == info.st_ino);
            if (seen)
                continue;
            Descriptor folder(retried([&] {
                return ::openat(m_places[i].folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }));
            if (!folder.isOpen() && errno != EACCES)
                return failure(errno, i, Name::Folder);
            m_synced.push_back({std::move(folder), info.st_dev, info.st_ino, i});
        }
        return {};
    }

    // The one temporary beside a record file. Its fixed name keeps a killed write from leaving
    // more than one behind. A waiter that gets the lock after the holder renamed the file into
    // place holds the live record, so it checks the name still leads to its file and starts
    // again if not. Only a regular file of the player's with no other name is ever written: a
    // leftover that is anything else, a hard link to another file above all, is taken away
    // first and a fresh file made; and a file this write already holds is never waited on.
    Failure lockTemporary(std::size_t file) override
    {
        Place &place = m_places[file];
        const std::string name = nameOf(place, Name::Temporary);
        const int folder = place.folder;
        for (;;) {
            struct stat named;
            if (statAt(folder, name, &named) == 0) {
                if (!isFreshTemporary(named) || heldElsewhere(file, named)) {
                    if (Failure failed = remove(file, Name::Temporary))
                        return failed;
                }
            } else if (errno != ENOENT) {
                return failure(errno, file, Name::Temporary);
            }
            // That the file cannot be made is the record's failure, as the player knows it; what
            // it turns out to be, once made, is the temporary's.
            Descriptor temporary(retried([&] {
                return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | noWaiting,
                                0600);
            }));
            if (!temporary.isOpen())
                return failure(errno, file);
            struct stat opened;
            if (statOf(temporary.get(), &opened) != 0)
                return failure(errno, file);
            if (!S_ISREG(opened.st_mode))
                return failure(typeError(opened.st_mode), file, Name::Temporary);
            // Linked or planted between the look and the open: that one goes too.
            if (!isFreshTemporary(opened) || heldElsewhere(file, opened)) {
                if (Failure failed = removeIfStill(file, name, opened))
                    return failed;
                continue;
            }
            if (Failure failed = lock(file, temporary.get()))
                return failed;
            if (statAt(folder, name, &named) != 0) {
                if (errno != ENOENT)
                    return failure(errno, file, Name::Temporary);
                continue;
            }
            if (!sameFile(opened, named))
                continue;
            // The wait may have been long: what it got must still be a fresh file.
            if (statOf(temporary.get(), &opened) != 0)
                return failure(errno, file);
            if (!isFreshTemporary(opened)) {
                if (Failure failed = removeIfStill(file, name, opened))
                    return failed;
                continue;
            }
            place.temporary = std::move(temporary);
            place.temporaryInfo = opened;
            return {};
        }
    }

    Failure readRecord(std::size_t file, std::string &bytes) override
    {
        bool found = false;
        return read(file, bytes, found);
    }

    Failure readKept(std::size_t file, std::string &bytes) override
    {
        bool found = false;
        return read(file, bytes, found, Name::Kept);
    }

    // The bytes of the file; found is false when there is none.
    Failure read(std::size_t file, std::string &bytes, bool &found, Name name = Name::Record)
    {
        const Place &place = m_places[file];
        bytes.clear();
        const std::string read = nameOf(place, name);
        Descriptor opened(retried([&] {
            return ::openat(place.folder, read.c_str(), O_RDONLY | O_NOFOLLOW | noWaiting);
        }));
        found = opened.isOpen();
        if (!found)
            return errno == ENOENT ? Failure() : failure(errno, file, name);
        if (Failure failed = checkOpened(file, opened.get(), name))
            return failed;
        if (!readFrom(opened.get(), bytes))
            return failure(errno, file, name);
        return {};
    }

    // Creates the file empty when it is missing; an existing one must open for appending.
    Failure create(std::size_t file)
    {
        const Place &place = m_places[file];
        Descriptor opened(retried([&] {
            return ::openat(place.folder, place.base.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | noWaiting, place.mode);
        }));
        if (!opened.isOpen())
            return failure(errno, file);
        return checkOpened(file, opened.get());
    }

    Failure writeTemporary(std::size_t file, const std::string &bytes) override
    {
        Place &place = m_places[file];
        const int fd = place.temporary.get();
        if (retried([&] { return ::ftruncate(fd, 0); }) != 0 || !writeAll(fd, bytes)
            || !setMode(fd, place.mode) || retried([&] { return ::fsync(fd); }) != 0)
            return failure(errno, file);
        return {};
    }

    Failure look(std::size_t file, Name name, Kind &kind) override
    {
        struct stat info;
        if (statAt(m_places[file].folder, nameOf(m_places[file], name), &info) != 0) {
            if (errno != ENOENT)
                return failure(errno, file, name);
            kind = Kind::Missing;
            return {};
        }
        kind = S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
        return {};
    }

    Failure keptIsRecord(std::size_t file, bool &same) override
    {
        same = false;
        const Place &place = m_places[file];
        struct stat kept, record;
        if (statAt(place.folder, nameOf(place, Name::Kept), &kept) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, Name::Kept);
        if (statAt(place.folder, place.base, &record) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file);
        same = sameFile(kept, record);
        return {};
    }

    // A hard link keeps the very file, owner and all; a file system without hard links gets a
    // copy.
    Failure keepOld(std::size_t file) override
    {
        Place &place = m_places[file];
        const int folder = place.folder;
        const std::string kept = nameOf(place, Name::Kept);
        if (Failure failed = remove(file, Name::Kept))
            return failed;
        if (retried([&] {
                return ::linkat(folder, place.base.c_str(), folder, kept.c_str(), 0);
            })
            != 0) {
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
                return failure(errno, file);
            std::string old;
            bool found = false;
            if (Failure failed = read(file, old, found))
                return failed;
            Descriptor copy(retried([&] {
                return ::openat(folder, kept.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | noWaiting, 0600);
            }));
            if (!copy.isOpen())
                return failure(errno, file, Name::Kept);
            place.keptMade = true;
            if (!writeAll(copy.get(), old) || !setMode(copy.get(), place.mode)
                || retried([&] { return ::fsync(copy.get()); }) != 0)
                return failure(errno, file, Name::Kept);
        }
        place.keptMade = true;
        struct stat info;
        if (statAt(folder, kept, &info) != 0)
            return failure(errno, file, Name::Kept);
        place.keptDevice = info.st_dev;
        place.keptInode = info.st_ino;
        return {};
    }

    Failure move(std::size_t file, Name from, Name to) override
    {
        const Place &place = m_places[file];
        const std::string source = nameOf(place, from);
        const std::string target = nameOf(place, to);
        if (retried([&] {
                return ::renameat(place.folder, source.c_str(), place.folder, target.c_str());
            })
            != 0)
            return failure(errno, file, to);
        return {};
    }

    Failure remove(std::size_t file, Name name) override
    {
        const int folder = m_places[file].folder;
        const std::string removed = nameOf(m_places[file], name);
        struct stat info;
        if (statAt(folder, removed, &info) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, name);
        const int flags = S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0;
        if (retried([&] { return ::unlinkat(folder, removed.c_str(), flags); }) != 0
            && errno != ENOENT)
            return failure(errno, file, name);
        return {};
    }

    Failure removeKept(std::size_t file) override
    {
        Place &place = m_places[file];
        if (!place.keptMade)
            return {};
        place.keptMade = false;
        const std::string kept = nameOf(place, Name::Kept);
        struct stat info;
        if (statAt(place.folder, kept, &info) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, Name::Kept);
        if (info.st_dev != place.keptDevice || info.st_ino != place.keptInode)
            return {};
        if (retried([&] { return ::unlinkat(place.folder, kept.c_str(), 0); }) != 0
            && errno != ENOENT)
            return failure(errno, file, Name::Kept);
        return {};
    }

    Failure release(std::size_t file, bool removeIt) override
    {
        Place &place = m_places[file];
        Failure failed;
        // Still locked: the name leads to our own file.
        if (removeIt) {
            const std::string name = nameOf(place, Name::Temporary);
            if (retried([&] { return ::unlinkat(place.folder, name.c_str(), 0); }) != 0
                && errno != ENOENT)
                failed = failure(errno, file, Name::Temporary);
        }
        place.temporary.close();
        return failed;
    }

    Failure makeDurable() override
    {
        for (const Synced &synced : m_synced) {
            if (!synced.folder.isOpen())
                continue;
            const int fd = synced.folder.get();
            // Some file systems cannot sync a folder at all.
            if (retried([fd] { return ::fsync(fd); }) != 0 && errno != EINVAL)
                return failure(errno, synced.file, Name::Folder);
        }
        return {};
    }

    Failure notOurs(std::size_t file, Name name) override
    {
        struct stat info;
        if (statAt(m_places[file].folder, nameOf(m_places[file], name), &info) != 0)
            return failure(errno, file, name);
        return failure(typeError(info.st_mode), file, name);
    }

    // The failure with every name in it as the player knows it.
    Failure told(Failure failed) const
    {
        if (failed.where.empty() && failed.code != 0)
            failed.where = shown(failed.file, failed.name);
        for (Failure &also : failed.also) {
            if (also.where.empty())
                also.where = shown(also.file, also.name);
        }
        return failed;
    }

private:
    struct Synced
    {
        Descriptor folder;
        dev_t device;
        ino_t inode;
        std::size_t file;
    };

    // A folder opened for the files that lie in it.
    struct Opened
    {
        std::string key; // the folder's path as given, cleaned; empty for a link's target
        Descriptor folder;
    };

    std::string shown(std::size_t file, Name name) const
    {
        const Place &place = m_places[file];
        switch (name) {
        case Name::Record:
            break;
        case Name::Folder:
            return place.shownFolder;
        case Name::Temporary:
        case Name::Kept:
            return cleaned(joined(place.shownFolder, nameOf(place, name)));
        }
        return place.shown;
    }

    static std::string nameOf(const Place &place, Name name)
    {
        switch (name) {
        case Name::Temporary:
            return place.base + ".new";
        case Name::Kept:
            return place.base + ".old";
        case Name::Folder:
            return ".";
        case Name::Record:
            break;
        }
        return place.base;
    }

    static Failure failure(long code, std::size_t file, Name name = Name::Record,
                           std::string where = {})
    {
        Failure failed;
        failed.code = code;
        failed.file = file;
        failed.name = name;
        failed.where = std::move(where);
        return failed;
    }

    mode_t newFileMode() const
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask & ~othersWrite;
    }

    // 0 when the owner owns the file and no one else may write it.
    long ownership(const struct stat &info) const
    {
        if (info.st_uid != m_player)
            return othersOwn;
        if (info.st_mode & othersWrite)
            return othersMayWrite;
        return 0;
    }

    bool isFreshTemporary(const struct stat &info) const
    {
        return S_ISREG(info.st_mode) && info.st_uid == m_player && info.st_nlink == 1;
    }

    // Whether another file of this write already holds that file as its temporary.
    bool heldElsewhere(std::size_t file, const struct stat &info) const
    {
        for (std::size_t i = 0; i < m_places.size(); ++i) {
            if (i != file && m_places[i].temporary.isOpen()
                && sameFile(m_places[i].temporaryInfo, info))
                return true;
        }
        return false;
    }

    // Takes the name away while it still leads to that file.
    Failure removeIfStill(std::size_t file, const std::string &name, const struct stat &info)
    {
        struct stat now;
        if (statAt(m_places[file].folder, name, &now) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, Name::Temporary);
        if (!sameFile(now, info))
            return {};
        if (retried([&] { return ::unlinkat(m_places[file].folder, name.c_str(), 0); }) != 0
            && errno != ENOENT)
            return failure(errno, file, Name::Temporary);
        return {};
    }

    // Waits while another game holds the temporary; one that this write holds itself under
    // another name is never waited for.
    Failure lock(std::size_t file, int fd)
    {
        // Where the system has no locks, writing unlocked is still better than not writing.
        const auto unsupported = [] { return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL; };
        if (retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0)
            return {};
        if (errno != EWOULDBLOCK)
            return unsupported() ? Failure() : failure(errno, file, Name::Temporary);
        if (retried([&] { return ::flock(fd, LOCK_EX); }) != 0 && !unsupported())
            return failure(errno, file, Name::Temporary);
        return {};
    }

    // Whether anyone but the folder's owner (root, or the player) may write the folder: the
    // others always when they may, the group unless it is the owner's private group; where an
    // access list gives the group bits, each entry that may write.
    bool othersMayWriteFolder(const struct stat &info, int fd) const
    {
        if (info.st_mode & S_IWOTH)
            return true;
        if (!(info.st_mode & S_IWGRP))
            return false;
        const auto trusted = [&](gid_t group) { return UnixRecord::isPrivateGroup(group, info.st_uid); };
        std::vector<AclEntry> entries;
        switch (accessList(fd, entries)) {
        case AclRead::Unreadable:
            return true;
        case AclRead::None:
            return !trusted(info.st_gid);
        case AclRead::Read:
            break;
        }
        bool masked = false;
        for (const AclEntry &entry : entries)
            masked = masked || entry.tag == aclMask;
        if (!masked)
            return !trusted(info.st_gid);
        for (const AclEntry &entry : entries) {
            if (!(entry.permissions & aclWrite))
                continue;
            if ((entry.tag == aclUser && entry.id != info.st_uid)
                || (entry.tag == aclGroupOwner && !trusted(info.st_gid))
                || (entry.tag == aclGroup && !trusted(gid_t(entry.id))))
                return true;
        }
        return false;
    }

    // Every folder and link on the way may be changed only by root or the player, or someone
    // else could put a folder or a link of theirs in its place; a folder that others may write
    // passes when it is sticky (as /tmp), for then no one takes away what is not theirs.
    long wayRefusal(const struct stat &info, int fd) const
    {
        if (info.st_uid != 0 && info.st_uid != m_player)
            return othersOwn;
        if (S_ISDIR(info.st_mode) && !(info.st_mode & S_ISVTX) && othersMayWriteFolder(info, fd))
            return othersMayWrite;
        return 0;
    }

    // The folder at path, opened one step at a time from the root, or from the folder given for
    // a relative path, each step relative to the one before and checked on what it opened. What
    // stops the way is the record's failure; a folder or link that is refused is named itself.
    // With refusal given, a refused step is kept there and the way goes on, so that what does
    // not lead anywhere is told first.
    Failure walk(std::size_t file, const std::string &path, Way &way, const Way *from = nullptr,
                 Failure *refusal = nullptr)
    {
        std::deque<std::string> parts;
        for (const std::string &part : partsOf(path))
            parts.push_back(part);
        Descriptor at;
        std::string shown;
        const auto refused = [&](long code, const std::string &where) {
            if (!refusal)
                return failure(code, file, Name::Folder, where);
            if (!*refusal)
                *refusal = failure(code, file, Name::Folder, where);
            return Failure();
        };
        const auto fromRoot = [&]() -> Failure {
            at = Descriptor(retried([] { return ::open("/", folderFlags); }));
            shown = "/";
            struct stat info;
            if (!at.isOpen() || statOf(at.get(), &info) != 0)
                return failure(errno, file);
            if (const long code = wayRefusal(info, at.get()))
                return refused(code, shown);
            return {};
        };
        if (!path.empty() && path[0] == '/') {
            if (Failure failed = fromRoot())
                return failed;
        } else if (from) {
            at = Descriptor(retried([&] { return ::fcntl(from->folder.get(), F_DUPFD_CLOEXEC, 0); }));
            if (!at.isOpen())
                return failure(errno, file);
            shown = from->shown;
        } else {
            char *current = nullptr;
            do
                current = ::getcwd(nullptr, 0);
            while (!current && errno == EINTR);
            if (!current)
                return failure(errno, file);
            std::vector<std::string> start = partsOf(current);
            std::free(current);
            parts.insert(parts.begin(), start.begin(), start.end());
            if (Failure failed = fromRoot())
                return failed;
        }
        int links = 0;
        int swaps = 0;
        while (!parts.empty()) {
            const std::string part = parts.front();
            parts.pop_front();
            if (part == ".")
                continue;
            struct stat info;
            if (statAt(at.get(), part, &info) != 0)
                return failure(errno, file);
            const std::string reached = part == ".." ? cleaned(joined(shown, part)) : joined(shown, part);
            if (S_ISLNK(info.st_mode)) {
                if (const long code = wayRefusal(info, -1)) {
                    if (Failure failed = refused(code, reached))
                        return failed;
                }
                std::string target;
                if (++links > mostLinks)
                    return failure(ELOOP, file);
                if (!linkText(at.get(), part, target)) {
                    // No link any more: swapped for something else since the look.
                    if (errno == EINVAL && ++swaps <= mostLinks) {
                        parts.push_front(part);
                        continue;
                    }
                    return failure(errno, file);
                }
                const std::vector<std::string> more = partsOf(target);
                parts.insert(parts.begin(), more.begin(), more.end());
                if (!target.empty() && target[0] == '/') {
                    if (Failure failed = fromRoot())
                        return failed;
                }
                continue;
            }
            if (!S_ISDIR(info.st_mode))
                return failure(ENOTDIR, file);
            Descriptor next(retried(
                    [&] { return ::openat(at.get(), part.c_str(), folderFlags | O_NOFOLLOW); }));
            if (!next.isOpen()) {
                // Swapped for something else between the look and the open: look again.
                if ((errno == ELOOP || errno == ENOTDIR) && ++swaps <= mostLinks) {
                    parts.push_front(part);
                    continue;
                }
                return failure(errno, file);
            }
            if (statOf(next.get(), &info) != 0)
                return failure(errno, file);
            if (const long code = wayRefusal(info, next.get())) {
                if (Failure failed = refused(code, reached))
                    return failed;
            }
            at = std::move(next);
            shown = reached;
        }
        way.folder = std::move(at);
        way.shown = shown;
        return {};
    }

    // The record folder must be the player's, and no one else may write it.
    Failure checkRecordFolder(std::size_t file, int fd, const std::string &shownFolder) const
    {
        struct stat info;
        if (statOf(fd, &info) != 0)
            return failure(errno, file);
        if (info.st_uid != m_player)
            return failure(othersOwn, file, Name::Folder, shownFolder);
        if (othersMayWriteFolder(info, fd))
            return failure(othersMayWrite, file, Name::Folder, shownFolder);
        return {};
    }

    // The folder of the file as given, opened and checked once for every file that lies in it.
    Failure recordFolder(std::size_t file)
    {
        Place &place = m_places[file];
        const std::string key = place.shownFolder;
        for (const Opened &opened : m_opened) {
            if (opened.key == key) {
                place.folder = opened.folder.get();
                return {};
            }
        }
        Way way;
        if (Failure failed = walk(file, folderPart(place.given), way))
            return failed;
        if (Failure failed = checkRecordFolder(file, way.folder.get(), place.shownFolder))
            return failed;
        place.folder = way.folder.get();
        m_opened.push_back({key, std::move(way.folder)});
        return {};
    }

    // A link at the record's name is followed only to a regular file of the player's in a folder
    // of the player's, which no one else may write either; from there on, that folder and name
    // are the file's. A link that leads nowhere is refused: creating its target would make a
    // file outside the record folder. Where it leads is found first, then what it is (a link to
    // a device is no record, whoever owns the device), then whose it is.
    Failure follow(std::size_t file, struct stat &info)
    {
        Place &place = m_places[file];
        Way current;
        current.folder = Descriptor(
                retried([&] { return ::fcntl(place.folder, F_DUPFD_CLOEXEC, 0); }));
        if (!current.folder.isOpen())
            return failure(errno, file);
        current.shown = place.shownFolder;
        std::string base = place.base;
        Failure refusal;
        for (int links = 0; S_ISLNK(info.st_mode); ++links) {
            std::string target;
            if (links >= mostLinks)
                return failure(ELOOP, file);
            if (!linkText(current.folder.get(), base, target))
                return failure(errno, file);
            Way next;
            if (Failure failed = walk(file, folderPart(target), next, &current, &refusal))
                return failed;
            base = basePart(target);
            // A link that ends in a separator, or in "." or "..", names a folder.
            if (base.empty() || base == "." || base == "..") {
                if (statAt(next.folder.get(), base.empty() ? "." : base, &info) != 0)
                    return failure(errno, file);
                return failure(typeError(info.st_mode), file);
            }
            if (statAt(next.folder.get(), base, &info) != 0)
                return failure(errno, file);
            current = std::move(next);
        }
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file);
        if (refusal)
            return refusal;
        if (Failure failed = checkRecordFolder(file, current.folder.get(), current.shown))
            return failed;
        place.base = base;
        place.shownFolder = current.shown;
        place.folder = current.folder.get();
        m_opened.push_back({std::string(), std::move(current.folder)});
        return {};
    }

    // What was opened by name is checked again, in case it changed in between.
    Failure checkOpened(std::size_t file, int fd, Name name = Name::Record) const
    {
        struct stat info;
        if (statOf(fd, &info) != 0)
            return failure(errno, file, name);
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file, name);
        if (const long owner = ownership(info))
            return failure(owner, file, name);
        return {};
    }

    std::vector<Place> m_places;
    uid_t m_player;
    std::deque<Opened> m_opened;
    std::vector<Synced> m_synced;
};

} // namespace

namespace UnixRecord {

Failure readAll(const std::string &path, std::string &bytes)
{
    UnixFiles files({path});
    bool exists = false;
    if (Failure failed = files.locate(0, false, exists))
        return files.told(std::move(failed));
    bool found = false;
    if (Failure failed = files.read(0, bytes, found))
        return files.told(std::move(failed));
    if (!found) {
        Failure missing;
        missing.code = ENOENT;
        return files.told(std::move(missing));
    }
    return {};
}

Failure readCommitted(const std::vector<std::string> &paths, std::size_t file, std::string &bytes)
{
    UnixFiles files(paths);
    bool exists = false;
    if (Failure failed = RecordPolicy::committed(files, file, bytes, exists))
        return files.told(std::move(failed));
    if (!exists) {
        Failure missing;
        missing.code = ENOENT;
        missing.file = file;
        return files.told(std::move(missing));
    }
    return {};
}

Failure createIfMissing(const std::string &path)
{
    UnixFiles files({path});
    bool exists = false;
    if (Failure failed = files.locate(0, false, exists))
        return files.told(std::move(failed));
    return files.told(files.create(0));
}

Failure replaceWhole(const std::vector<Replacement> &files,
                     const RecordPolicy::StillWanted &stillWanted, bool &written)
{
    std::vector<std::string> paths;
    std::vector<std::string> bytes;
    for (const Replacement &file : files) {
        paths.push_back(file.path);
        bytes.push_back(file.bytes);
    }
    UnixFiles unixFiles(paths);
    return unixFiles.told(RecordPolicy::replaceWhole(unixFiles, bytes, stillWanted, written));
}

Failure settle(const std::vector<std::string> &paths)
{
    UnixFiles files(paths);
    return files.told(RecordPolicy::settle(files));
}

} // namespace UnixRecord
