#include "platform/recordfile.h"

#include "platform/platformtexts.h"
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

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// No errno says "not a regular file"; a folder has EISDIR of its own.
constexpr int notRegular = -1;

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString shownPath(const QByteArray &native)
{
    return shownPath(QFile::decodeName(native));
}

int numberOf(int error)
{
    switch (error) {
    case ENOENT:
        return RuntimeError::FileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return RuntimeError::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
        return RuntimeError::DiskFull;
    default:
        return RuntimeError::PathFileAccess;
    }
}

QString reasonOf(int error)
{
    if (error == notRegular)
        return QString::fromUtf16(PlatformTexts::notRegularFile);
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWith(int error, const QString &shown)
{
    throw RuntimeError(numberOf(error), shown + QStringLiteral(": ") + reasonOf(error));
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
constexpr int noWaiting = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

Descriptor openRegular(const QByteArray &name, const QString &shown, int flags, mode_t mode = 0)
{
    Descriptor file(retried([&] { return ::open(name.constData(), flags | noWaiting, mode); }));
    if (!file.isOpen())
        failWith(errno, shown);
    struct stat info;
    if (retried([&] { return ::fstat(file.get(), &info); }) != 0)
        failWith(errno, shown);
    if (!S_ISREG(info.st_mode))
        failWith(typeError(info.st_mode), shown);
    return file;
}

// Whether the name leads to a regular file (false when nothing is there); anything else there
// raises before it is ever opened.
bool existsAsRegular(const QByteArray &name, const QString &shown, struct stat *info)
{
    if (retried([&] { return ::stat(name.constData(), info); }) != 0) {
        if (errno == ENOENT)
            return false;
        failWith(errno, shown);
    }
    if (!S_ISREG(info->st_mode))
        failWith(typeError(info->st_mode), shown);
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = retried([&] { return ::write(fd, data, size_t(left)); });
        if (done < 0)
            return false;
        data += done;
        left -= done;
    }
    return true;
}

QByteArray readFrom(const Descriptor &file, const QString &shown)
{
    QByteArray bytes;
    struct stat info;
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0)
        bytes.reserve(qsizetype(info.st_size));
    char chunk[4096];
    for (;;) {
        const ssize_t got = retried([&] { return ::read(file.get(), chunk, sizeof chunk); });
        if (got < 0)
            failWith(errno, shown);
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

// Takes away whatever lies under one of our own helper names (the temporary or the kept old
// file): nothing of the record is in it, and left there it would stop every write.
void clearHelperName(const QByteArray &name)
{
    struct stat info;
    if (retried([&] { return ::lstat(name.constData(), &info); }) != 0) {
        if (errno == ENOENT)
            return;
        failWith(errno, shownPath(name));
    }
    const auto removed = [&] {
        return S_ISDIR(info.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData());
    };
    if (retried(removed) != 0 && errno != ENOENT)
        failWith(errno, shownPath(name));
}

// The one temporary file beside a record file, locked while it is written and until it is in
// place. Its fixed name keeps a killed write from leaving more than one behind; the lock keeps
// two games ending at once from writing it together. A waiter that gets the lock after the holder
// renamed the file into place holds the live record, so it checks the name still leads to its
// file and starts again if not. A leftover that is no regular file is taken away first.
Descriptor lockedTemporary(const QByteArray &name, const QString &shownRecord)
{
    for (;;) {
        struct stat named;
        if (retried([&] { return ::lstat(name.constData(), &named); }) == 0
            && !S_ISREG(named.st_mode))
            clearHelperName(name);
        // That the file cannot be made is the record's failure, as the player knows it; what it
        // turns out to be, once made, is the temporary's.
        Descriptor file(retried([&] {
            return ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | noWaiting, 0600);
        }));
        if (!file.isOpen())
            failWith(errno, shownRecord);
        if (retried([&] { return ::fstat(file.get(), &named); }) != 0)
            failWith(errno, shownRecord);
        if (!S_ISREG(named.st_mode))
            failWith(typeError(named.st_mode), shownPath(name));
        // Where the system has no locks, writing unlocked is still better than not writing.
        retried([&] { return ::flock(file.get(), LOCK_EX); });
        struct stat opened;
        if (::fstat(file.get(), &opened) == 0 && ::lstat(name.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return file;
    }
}

struct Target
{
    QString shown; // the file as the player knows it
    QByteArray file; // the file itself: a link's target
    QByteArray temporary; // the new content, beside it
    QByteArray kept; // a second name for the old file while the files are replaced
    QByteArray directory;
    bool existed = false;
    mode_t mode = 0;
    Descriptor written; // the temporary, locked
    bool inPlace = false; // renamed: the temporary's name may already be another writer's
    bool keptMade = false;
    dev_t keptDevice = 0;
    ino_t keptInode = 0;
};

// The names that belong to a record file. Where the file cannot be resolved, its own name serves,
// and resolved says why (0 when it was).
Target namesOf(const QString &path, int *resolved = nullptr)
{
    Target target;
    target.shown = shownPath(path);
    target.file = QFile::encodeName(path);
    // realpath reads each link on the way, and a signal may interrupt any of those reads.
    char *real = nullptr;
    do
        real = ::realpath(target.file.constData(), nullptr);
    while (!real && errno == EINTR);
    if (resolved)
        *resolved = real ? 0 : errno;
    if (real) {
        target.file = real;
        std::free(real);
    }
    const qsizetype slash = target.file.lastIndexOf('/');
    target.directory = slash < 0 ? QByteArray(".") : target.file.left(slash + 1);
    target.temporary = target.file + ".new";
    target.kept = target.file + ".old";
    return target;
}

Target resolve(const QString &path)
{
    const QString shown = shownPath(path);
    struct stat info;
    if (!existsAsRegular(QFile::encodeName(path), shown, &info)) {
        Target target = namesOf(path);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        target.mode = 0666 & ~mask;
        return target;
    }
    // A link stays a link: its target gets the new content.
    int resolved = 0;
    Target target = namesOf(path, &resolved);
    if (resolved)
        failWith(resolved, shown);
    // Renaming needs only the directory's permission, so a file made read-only would otherwise
    // be replaced behind its owner's back.
    if (retried([&] { return ::faccessat(AT_FDCWD, target.file.constData(), W_OK, AT_EACCESS); })
        != 0)
        failWith(errno, shown);
    target.existed = true;
    target.mode = info.st_mode & 07777;
    return target;
}

// The new file gets the old one's mode; a file system that keeps no permission bits passes only
// when the file already has that mode.
void setMode(int fd, mode_t mode, const QString &shown)
{
    if (retried([&] { return ::fchmod(fd, mode); }) == 0)
        return;
    const int error = errno;
    struct stat info;
    if (::fstat(fd, &info) != 0 || (info.st_mode & 07777) != mode)
        failWith(error, shown);
}

void writeTemporary(Target &target, const QByteArray &bytes)
{
    const int fd = target.written.get();
    if (retried([&] { return ::ftruncate(fd, 0); }) != 0 || !writeAll(fd, bytes))
        failWith(errno, target.shown);
    setMode(fd, target.mode, target.shown);
    if (retried([&] { return ::fsync(fd); }) != 0)
        failWith(errno, target.shown);
}

bool sameFile(const QByteArray &one, const QByteArray &other)
{
    struct stat a, b;
    return ::lstat(one.constData(), &a) == 0 && ::lstat(other.constData(), &b) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A second name for the old file, to put it back should a later file fail or the program be
// stopped before the last file is in place. A hard link keeps the very file, owner and all; a
// file system without hard links gets a copy.
void keepOld(Target &target)
{
    clearHelperName(target.kept);
    if (retried([&] { return ::link(target.file.constData(), target.kept.constData()); }) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
            failWith(errno, target.shown);
        const QByteArray old
                = readFrom(openRegular(target.file, target.shown, O_RDONLY), target.shown);
        Descriptor copy = openRegular(target.kept, shownPath(target.kept),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        target.keptMade = true;
        if (!writeAll(copy.get(), old))
            failWith(errno, shownPath(target.kept));
        setMode(copy.get(), target.mode, shownPath(target.kept));
        if (retried([&] { return ::fsync(copy.get()); }) != 0)
            failWith(errno, shownPath(target.kept));
    }
    target.keptMade = true;
    struct stat info;
    if (::lstat(target.kept.constData(), &info) == 0) {
        target.keptDevice = info.st_dev;
        target.keptInode = info.st_ino;
    }
}

// Puts the old file back: a new one goes again when there was none.
int undo(const Target &target)
{
    const int result = retried([&] {
        return target.existed ? ::rename(target.kept.constData(), target.file.constData())
                              : ::unlink(target.file.constData());
    });
    return result == 0 ? 0 : errno;
}

void removeHelpers(std::vector<Target> &targets)
{
    for (Target &target : targets) {
        if (target.written.isOpen() && !target.inPlace)
            ::unlink(target.temporary.constData());
        // Only our own: a writer that came after us may have made its own already.
        struct stat info;
        if (target.keptMade && ::lstat(target.kept.constData(), &info) == 0
            && info.st_dev == target.keptDevice && info.st_ino == target.keptInode)
            ::unlink(target.kept.constData());
        target.keptMade = false;
    }
}

// What a write that was stopped before it ended left: every file has its kept old name until the
// last file is in place. While the last one still is the kept old file, the write never
// finished, and the files replaced before it go back; once it is new, the write did finish.
// Either way the kept names go. The caller holds the temporaries' locks, so no write is under way.
void settleLocked(const std::vector<Target> &targets)
{
    if (targets.size() < 2)
        return;
    bool all = true;
    bool any = false;
    for (const Target &target : targets) {
        struct stat info;
        const bool there = ::lstat(target.kept.constData(), &info) == 0;
        all = all && there && S_ISREG(info.st_mode);
        any = any || there;
    }
    if (!any)
        return;
    const Target &last = targets.back();
    if (all && sameFile(last.kept, last.file)) {
        for (size_t i = 0; i + 1 < targets.size(); ++i) {
            const Target &target = targets[i];
            if (retried([&] { return ::rename(target.kept.constData(), target.file.constData()); })
                != 0)
                failWith(errno, target.shown);
        }
    }
    for (const Target &target : targets)
        clearHelperName(target.kept);
}

} // namespace

namespace RecordFile {

QByteArray readAll(const QString &path)
{
    const QString shown = shownPath(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (!existsAsRegular(name, shown, &info))
        failWith(ENOENT, shown);
    return readFrom(openRegular(name, shown, O_RDONLY), shown);
}

void createIfMissing(const QString &path)
{
    const QString shown = shownPath(path);
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    existsAsRegular(name, shown, &info);
    openRegular(name, shown, O_WRONLY | O_APPEND | O_CREAT, 0666);
}

void replaceWhole(const QList<Replacement> &files)
{
    std::vector<Target> targets;
    // Folders to sync once the files are in place. Opened beforehand, so that a failure there
    // leaves the old files; a folder that may not be read cannot be synced at all, and its
    // renames are then as safe as the system makes them.
    std::vector<std::pair<Descriptor, QString>> directories;
    try {
        for (const Replacement &file : files)
            targets.push_back(resolve(file.path));
        for (size_t i = 0; i < targets.size(); ++i) {
            const Target &target = targets[i];
            const auto sameFolder
                    = [&](const Target &other) { return other.directory == target.directory; };
            if (std::any_of(targets.begin(), targets.begin() + qsizetype(i), sameFolder))
                continue;
            Descriptor directory(retried([&] {
                return ::open(target.directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            }));
            if (directory.isOpen())
                directories.emplace_back(std::move(directory), target.shown);
            else if (errno != EACCES)
                failWith(errno, target.shown);
        }
        for (Target &target : targets)
            target.written = lockedTemporary(target.temporary, target.shown);
        settleLocked(targets);
        for (qsizetype i = 0; i < files.size(); ++i)
            writeTemporary(targets[size_t(i)], files[i].bytes);
        if (targets.size() > 1) {
            for (Target &target : targets) {
                if (target.existed)
                    keepOld(target);
            }
        }
    } catch (const RuntimeError &) {
        removeHelpers(targets);
        throw;
    }

    // Nothing but the renames from here to the last file in place.
    for (size_t i = 0; i < targets.size(); ++i) {
        Target &target = targets[i];
        if (retried([&] { return ::rename(target.temporary.constData(), target.file.constData()); })
            == 0) {
            target.inPlace = true;
            continue;
        }
        const int error = errno;
        QString detail = target.shown + QStringLiteral(": ") + reasonOf(error);
        for (size_t j = i; j-- > 0;) {
            if (const int undoError = undo(targets[j]))
                detail += u'\n' + targets[j].shown + QStringLiteral(": ") + reasonOf(undoError);
            else
                targets[j].keptMade = false;
        }
        removeHelpers(targets);
        throw RuntimeError(numberOf(error), detail);
    }

    // The new files are in place; the kept old ones are no longer needed (one left behind is
    // cleared at the next write or start). The temporaries stay locked until then.
    removeHelpers(targets);
    for (const auto &folder : directories) {
        // Some file systems cannot sync a folder at all.
        const int fd = folder.first.get();
        if (retried([fd] { return ::fsync(fd); }) != 0 && errno != EINVAL)
            failWith(errno, folder.second);
    }
}

void settle(const QStringList &paths)
{
    std::vector<Target> targets;
    for (const QString &path : paths)
        targets.push_back(namesOf(path));
    // The common case costs a look at each kept name, and no lock.
    const auto kept = [](const Target &target) {
        struct stat info;
        return ::lstat(target.kept.constData(), &info) == 0;
    };
    if (targets.size() < 2 || std::none_of(targets.begin(), targets.end(), kept))
        return;
    try {
        for (Target &target : targets)
            target.written = lockedTemporary(target.temporary, target.shown);
        settleLocked(targets);
    } catch (const RuntimeError &) {
        removeHelpers(targets);
        throw;
    }
    removeHelpers(targets);
}

} // namespace RecordFile
