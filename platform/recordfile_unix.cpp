#include "platform/recordfile.h"

#include "platform/platformtexts.h"
#include "platform/recordpolicy.h"
#include "rules/runtimeerror.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using RecordPolicy::Failure;
using RecordPolicy::Kind;
using RecordPolicy::Name;

// No errno says any of these; a folder has EISDIR of its own.
constexpr int notRegular = -1;
constexpr int othersOwn = -2;
constexpr int othersMayWrite = -3;

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString shownPath(const QByteArray &native)
{
    return shownPath(QFile::decodeName(native));
}

int numberOf(long error)
{
    switch (error) {
    case ENOENT:
        return RuntimeError::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case othersOwn:
    case othersMayWrite:
        return RuntimeError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return RuntimeError::DiskFull;
    default:
        return RuntimeError::PathFileAccess;
    }
}

QString reasonOf(long error)
{
    switch (error) {
    case notRegular:
        return QString::fromUtf16(PlatformTexts::notRegularFile);
    case othersOwn:
        return QString::fromUtf16(PlatformTexts::othersOwn);
    case othersMayWrite:
        return QString::fromUtf16(PlatformTexts::othersMayWrite);
    default:
        return QString::fromLocal8Bit(std::strerror(int(error)));
    }
}

int typeError(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : notRegular;
}

template<typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

// Closes the descriptor on every way out, exceptions included.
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

// 0 when the player owns it and no one else may write it.
int ownership(const struct stat &info)
{
    if (info.st_uid != ::geteuid())
        return othersOwn;
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return othersMayWrite;
    return 0;
}

int statOf(int fd, struct stat *info)
{
    return retried([&] { return ::fstat(fd, info); });
}

int statAt(int folder, const QByteArray &name, struct stat *info)
{
    return retried([&] { return ::fstatat(folder, name.constData(), info, AT_SYMLINK_NOFOLLOW); });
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

// The whole file, from where it was opened, into a std::string or a QByteArray; room for all of
// it is made at once, so that a large file is not copied over and over.
template<typename Bytes>
bool readFrom(int fd, Bytes &bytes)
{
    bytes.clear();
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(decltype(bytes.size())(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = retried([&] { return ::read(fd, chunk, sizeof chunk); });
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(chunk, decltype(bytes.size())(got));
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

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask & ~mode_t(S_IWGRP | S_IWOTH);
}

// One record file: the folder it lies in (a link's target's folder) and its name there, with the
// temporary and the kept old file beside it.
struct Place
{
    QString shown; // the file as the player knows it
    QString shownFolder;
    Descriptor folder;
    QByteArray base;
    mode_t mode = 0;
    Descriptor temporary; // locked while held
    bool keptMade = false;
    dev_t keptDevice = 0;
    ino_t keptInode = 0;
};

QByteArray folderPart(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(slash + 1);
}

QByteArray basePart(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

class UnixFiles final : public RecordPolicy::Files
{
public:
    explicit UnixFiles(const QStringList &paths) : m_places(size_t(paths.size())), m_paths(paths)
    {
        for (size_t i = 0; i < m_places.size(); ++i)
            m_places[i].shown = shownPath(paths[qsizetype(i)]);
    }

    std::size_t count() const override { return m_places.size(); }
    Place &place(std::size_t file) { return m_places[file]; }

    QString shown(std::size_t file, Name name) const
    {
        const Place &place = m_places[file];
        switch (name) {
        case Name::Record:
            break;
        case Name::Folder:
            return place.shownFolder;
        case Name::Temporary:
        case Name::Kept:
            return shownPath(place.shownFolder + u'/' + QFile::decodeName(nameOf(place, name)));
        }
        return place.shown;
    }

    Failure locate(std::size_t file, bool writing, bool &exists) override
    {
        Place &place = m_places[file];
        const QByteArray path = QFile::encodeName(m_paths[qsizetype(file)]);
        const QByteArray folder = folderPart(path);
        place.base = basePart(path);
        place.shownFolder = shownPath(folder);
        // That the folder cannot be reached is the record's failure, as the player knows it.
        if (Failure failed = openFolder(file, folder, Name::Record))
            return failed;
        struct stat info;
        if (statAt(place.folder.get(), place.base, &info) != 0) {
            if (errno != ENOENT)
                return failure(errno, file);
            exists = false;
            place.mode = newFileMode();
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            if (Failure failed = follow(file, path, info))
                return failed;
        }
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file);
        // A file of the player's in a folder that only the player may write cannot have been
        // planted: others only lose their write permission on it (a umask of 002 made it so).
        if (ownership(info) == othersMayWrite) {
            const mode_t closed = info.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH);
            if (retried([&] {
                    return ::fchmodat(place.folder.get(), place.base.constData(), closed, 0);
                })
                != 0)
                return failure(errno, file);
            info.st_mode = (info.st_mode & ~mode_t(07777)) | closed;
        }
        if (const int owner = ownership(info))
            return failure(owner, file);
        // Renaming needs only the folder's permission, so a file made read-only would otherwise
        // be replaced behind its owner's back.
        if (writing
            && retried([&] {
                   return ::faccessat(place.folder.get(), place.base.constData(), W_OK, AT_EACCESS);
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
            if (statOf(m_places[i].folder.get(), &info) != 0)
                return failure(errno, i, Name::Folder);
            bool seen = false;
            for (const Synced &synced : m_synced)
                seen = seen || (synced.device == info.st_dev && synced.inode == info.st_ino);
            if (seen)
                continue;
            Descriptor folder(retried([&] {
                return ::openat(m_places[i].folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    // again if not. A leftover that is no regular file of ours is taken away first.
    Failure lockTemporary(std::size_t file) override
    {
        Place &place = m_places[file];
        const QByteArray name = nameOf(place, Name::Temporary);
        const int folder = place.folder.get();
        for (;;) {
            struct stat named;
            if (statAt(folder, name, &named) == 0) {
                if (!S_ISREG(named.st_mode) || ownership(named) == othersOwn) {
                    if (Failure failed = remove(file, Name::Temporary))
                        return failed;
                }
            } else if (errno != ENOENT) {
                return failure(errno, file, Name::Temporary);
            }
            // That the file cannot be made is the record's failure, as the player knows it; what
            // it turns out to be, once made, is the temporary's.
            Descriptor temporary(retried([&] {
                return ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_NOFOLLOW | noWaiting, 0600);
            }));
            if (!temporary.isOpen())
                return failure(errno, file);
            struct stat opened;
            if (statOf(temporary.get(), &opened) != 0)
                return failure(errno, file);
            if (!S_ISREG(opened.st_mode))
                return failure(typeError(opened.st_mode), file, Name::Temporary);
            // Where the system has no locks, writing unlocked is still better than not writing.
            if (retried([&] { return ::flock(temporary.get(), LOCK_EX); }) != 0 && errno != ENOLCK
                && errno != EOPNOTSUPP && errno != EINVAL)
                return failure(errno, file, Name::Temporary);
            if (statAt(folder, name, &named) != 0) {
                if (errno != ENOENT)
                    return failure(errno, file, Name::Temporary);
                continue;
            }
            if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                place.temporary = std::move(temporary);
                return {};
            }
        }
    }

    Failure readRecord(std::size_t file, std::string &bytes) override
    {
        bool found = false;
        return read(file, bytes, found);
    }

    // The bytes of the file; found is false when there is none.
    template<typename Bytes>
    Failure read(std::size_t file, Bytes &bytes, bool &found)
    {
        const Place &place = m_places[file];
        bytes.clear();
        Descriptor opened(retried([&] {
            return ::openat(place.folder.get(), place.base.constData(),
                            O_RDONLY | O_NOFOLLOW | noWaiting);
        }));
        found = opened.isOpen();
        if (!found)
            return errno == ENOENT ? Failure() : failure(errno, file);
        if (Failure failed = checkOpened(file, opened.get()))
            return failed;
        if (!readFrom(opened.get(), bytes))
            return failure(errno, file);
        return {};
    }

    // Creates the file empty when it is missing; an existing one must open for appending.
    Failure create(std::size_t file)
    {
        const Place &place = m_places[file];
        Descriptor opened(retried([&] {
            return ::openat(place.folder.get(), place.base.constData(),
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
        if (statAt(m_places[file].folder.get(), nameOf(m_places[file], name), &info) != 0) {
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
        if (statAt(place.folder.get(), nameOf(place, Name::Kept), &kept) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, Name::Kept);
        if (statAt(place.folder.get(), place.base, &record) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file);
        same = kept.st_dev == record.st_dev && kept.st_ino == record.st_ino;
        return {};
    }

    // A hard link keeps the very file, owner and all; a file system without hard links gets a
    // copy.
    Failure keepOld(std::size_t file) override
    {
        Place &place = m_places[file];
        const int folder = place.folder.get();
        const QByteArray kept = nameOf(place, Name::Kept);
        if (Failure failed = remove(file, Name::Kept))
            return failed;
        if (retried([&] {
                return ::linkat(folder, place.base.constData(), folder, kept.constData(), 0);
            })
            != 0) {
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
                return failure(errno, file);
            std::string old;
            bool found = false;
            if (Failure failed = read(file, old, found))
                return failed;
            Descriptor copy(retried([&] {
                return ::openat(folder, kept.constData(),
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
        const int folder = place.folder.get();
        const QByteArray source = nameOf(place, from);
        const QByteArray target = nameOf(place, to);
        if (retried([&] {
                return ::renameat(folder, source.constData(), folder, target.constData());
            })
            != 0)
            return failure(errno, file, to);
        return {};
    }

    Failure remove(std::size_t file, Name name) override
    {
        const int folder = m_places[file].folder.get();
        const QByteArray removed = nameOf(m_places[file], name);
        struct stat info;
        if (statAt(folder, removed, &info) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, name);
        const int flags = S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0;
        if (retried([&] { return ::unlinkat(folder, removed.constData(), flags); }) != 0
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
        const QByteArray kept = nameOf(place, Name::Kept);
        struct stat info;
        if (statAt(place.folder.get(), kept, &info) != 0)
            return errno == ENOENT ? Failure() : failure(errno, file, Name::Kept);
        if (info.st_dev != place.keptDevice || info.st_ino != place.keptInode)
            return {};
        if (retried([&] { return ::unlinkat(place.folder.get(), kept.constData(), 0); }) != 0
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
            const QByteArray name = nameOf(place, Name::Temporary);
            if (retried([&] { return ::unlinkat(place.folder.get(), name.constData(), 0); }) != 0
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
        if (statAt(m_places[file].folder.get(), nameOf(m_places[file], name), &info) != 0)
            return failure(errno, file, name);
        return failure(typeError(info.st_mode), file, name);
    }

    [[noreturn]] void raise(const Failure &failed) const
    {
        QString detail = line(failed);
        for (const Failure &also : failed.also)
            detail += u'\n' + line(also);
        throw RuntimeError(numberOf(failed.code), detail);
    }

    void raiseOn(const Failure &failed) const
    {
        if (failed)
            raise(failed);
    }

private:
    struct Synced
    {
        Descriptor folder;
        dev_t device;
        ino_t inode;
        std::size_t file;
    };

    static QByteArray nameOf(const Place &place, Name name)
    {
        switch (name) {
        case Name::Temporary:
            return place.base + ".new";
        case Name::Kept:
            return place.base + ".old";
        case Name::Folder:
            return QByteArray(".");
        case Name::Record:
            break;
        }
        return place.base;
    }

    static Failure failure(long code, std::size_t file, Name name = Name::Record)
    {
        Failure failed;
        failed.code = code;
        failed.file = file;
        failed.name = name;
        return failed;
    }

    QString line(const Failure &failed) const
    {
        return shown(failed.file, failed.name) + QStringLiteral(": ") + reasonOf(failed.code);
    }

    // Every folder and link on the way to the folder may be changed only by root or the player,
    // or someone else could put a folder or a link of theirs in its place; a folder that all may
    // write passes when it is sticky (as /tmp), for then no one takes away what is not theirs.
    // Checked as given and as resolved, so that a link on the way leads only where it may.
    Failure checkWay(std::size_t file, const QByteArray &folder)
    {
        if (Failure failed = checkPrefixes(file, folder))
            return failed;
        char *real = nullptr;
        do
            real = ::realpath(folder.constData(), nullptr);
        while (!real && errno == EINTR);
        // Where it cannot be resolved, opening it tells why.
        if (!real)
            return {};
        const QByteArray resolved(real);
        std::free(real);
        return checkPrefixes(file, resolved);
    }

    Failure checkPrefixes(std::size_t file, const QByteArray &path)
    {
        QByteArray prefix = path.startsWith('/') ? QByteArray("/") : QByteArray(".");
        const QList<QByteArray> parts = path.split('/');
        for (qsizetype i = -1; i < parts.size(); ++i) {
            if (i >= 0) {
                if (parts[i].isEmpty() || parts[i] == ".")
                    continue;
                prefix += (prefix.endsWith('/') ? "" : "/") + parts[i];
            }
            struct stat info;
            if (statAt(AT_FDCWD, prefix, &info) != 0)
                return errno == ENOENT ? Failure() : failure(errno, file);
            int refused = 0;
            if (info.st_uid != 0 && info.st_uid != ::geteuid())
                refused = othersOwn;
            else if (S_ISDIR(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH))
                     && !(info.st_mode & S_ISVTX))
                refused = othersMayWrite;
            if (refused) {
                m_places[file].shownFolder = shownPath(prefix);
                return failure(refused, file, Name::Folder);
            }
        }
        return {};
    }

    Failure openFolder(std::size_t file, const QByteArray &folder, Name blamed)
    {
        if (Failure failed = checkWay(file, folder))
            return failed;
        Place &place = m_places[file];
        place.folder = Descriptor(retried([&] { return ::open(folder.constData(), folderFlags); }));
        if (!place.folder.isOpen())
            return failure(errno, file, blamed);
        struct stat info;
        if (statOf(place.folder.get(), &info) != 0)
            return failure(errno, file, blamed);
        if (const int owner = ownership(info))
            return failure(owner, file, Name::Folder);
        return {};
    }

    // A link at the record's name is followed only to a regular file of the player's in a folder
    // of the player's, which no one else may write either; from there on, that folder and name
    // are the file's. A link that leads nowhere is refused: creating its target would make a
    // file outside the record folder.
    Failure follow(std::size_t file, const QByteArray &path, struct stat &info)
    {
        Place &place = m_places[file];
        char *real = nullptr;
        // realpath reads each link on the way, and a signal may interrupt any of those reads.
        do
            real = ::realpath(path.constData(), nullptr);
        while (!real && errno == EINTR);
        if (!real)
            return failure(errno, file);
        const QByteArray target(real);
        std::free(real);
        // What it is comes first: a link to a device is no record, whoever owns the device.
        if (statAt(AT_FDCWD, target, &info) != 0)
            return failure(errno, file);
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file);
        place.base = basePart(target);
        place.shownFolder = shownPath(folderPart(target));
        if (Failure failed = openFolder(file, folderPart(target), Name::Record))
            return failed;
        if (statAt(place.folder.get(), place.base, &info) != 0)
            return failure(errno, file);
        return {};
    }

    // What was opened by name is checked again, in case it changed in between.
    Failure checkOpened(std::size_t file, int fd)
    {
        struct stat info;
        if (statOf(fd, &info) != 0)
            return failure(errno, file);
        if (!S_ISREG(info.st_mode))
            return failure(typeError(info.st_mode), file);
        if (const int owner = ownership(info))
            return failure(owner, file);
        return {};
    }

    std::vector<Place> m_places;
    QStringList m_paths;
    std::vector<Synced> m_synced;
};

} // namespace

namespace RecordFile {

QByteArray readAll(const QString &path)
{
    UnixFiles files({path});
    bool exists = false;
    files.raiseOn(files.locate(0, false, exists));
    QByteArray bytes;
    bool found = false;
    files.raiseOn(files.read(0, bytes, found));
    if (!found) {
        Failure missing;
        missing.code = ENOENT;
        files.raise(missing);
    }
    return bytes;
}

void createIfMissing(const QString &path)
{
    UnixFiles files({path});
    bool exists = false;
    files.raiseOn(files.locate(0, false, exists));
    files.raiseOn(files.create(0));
}

bool replaceWhole(const QList<Replacement> &files, const StillWanted &stillWanted)
{
    QStringList paths;
    std::vector<std::string> bytes;
    for (const Replacement &file : files) {
        paths.append(file.path);
        bytes.push_back(file.bytes.toStdString());
    }
    UnixFiles unixFiles(paths);
    const RecordPolicy::StillWanted asked = askedInPolicyTerms(stillWanted);
    bool written = false;
    unixFiles.raiseOn(RecordPolicy::replaceWhole(unixFiles, bytes, asked, written));
    return written;
}

void settle(const QStringList &paths)
{
    UnixFiles files(paths);
    files.raiseOn(RecordPolicy::settle(files));
}

} // namespace RecordFile
