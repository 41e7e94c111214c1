#include "record/recordstore.h"

#include "app/texts.h"
#include "platform/numbers.h"
#include "platform/platform.h"
#include "platform/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
constexpr char16_t separator = u'\\';
#else
constexpr char16_t separator = u'/';
#endif

// The error box names the file as the player knows it, without the doubled separator.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

[[noreturn]] void fail(int number, const QString &path, const QString &reason)
{
    throw RuntimeError(number, QStringLiteral("%1: %2").arg(shownPath(path), reason));
}

QByteArray lineOf(const QString &testo)
{
    return testo.toLocal8Bit() + "\r\n";
}

#ifndef Q_OS_WIN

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

[[noreturn]] void failWith(int error, const QString &path)
{
    fail(numberOf(error), path, QString::fromLocal8Bit(std::strerror(error)));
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
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // 0, or the errno of a close that reported a late write error.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int openFile(const QString &path, int flags, mode_t mode = 0)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = retried([&] { return ::open(name.constData(), flags | O_CLOEXEC, mode); });
    if (fd < 0)
        failWith(errno, path);
    return fd;
}

QByteArray readAll(const QString &path)
{
    Descriptor file(openFile(path, O_RDONLY));
    QByteArray bytes;
    struct stat info;
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0)
        bytes.reserve(qsizetype(info.st_size));
    char chunk[4096];
    for (;;) {
        const ssize_t got = retried([&] { return ::read(file.get(), chunk, sizeof chunk); });
        if (got < 0)
            failWith(errno, path);
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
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

// The one temporary file beside a record file, locked while it is written. Its fixed name keeps a
// killed write from leaving more than one behind; the lock keeps two games ending at once from
// writing it together. A waiter that gets the lock after the holder renamed the file into place
// holds the live record, so it checks the name still leads to its file and starts again if not.
int openLockedTemporary(const QByteArray &name)
{
    for (;;) {
        const int fd = retried([&] {
            return ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        });
        if (fd < 0)
            return -1;
        // Where the system has no locks, writing unlocked is still better than not writing.
        retried([&] { return ::flock(fd, LOCK_EX); });
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

void syncDirectory(const QByteArray &directory, const QString &path)
{
    Descriptor dir(retried(
            [&] { return ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!dir.isOpen())
        failWith(errno, path);
    // Some file systems cannot sync a directory at all; the rename is then as safe as they get.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        failWith(errno, path);
}

void replaceFile(const QString &path, const QByteArray &bytes)
{
    QByteArray target = QFile::encodeName(path);
    mode_t mode;
    struct stat info;
    if (::stat(target.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            failWith(EISDIR, path);
        // A link stays a link: its target gets the new content.
        if (char *real = ::realpath(target.constData(), nullptr)) {
            target = real;
            std::free(real);
        }
        // Renaming needs only the directory's permission, so a file made read-only would
        // otherwise be replaced behind its owner's back.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            failWith(errno, path);
        mode = info.st_mode & 07777;
    } else if (errno == ENOENT) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    } else {
        failWith(errno, path);
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray temporary = target + ".new";

    Descriptor file(openLockedTemporary(temporary));
    if (!file.isOpen())
        failWith(errno, path);
    const auto giveUp = [&](int error) {
        ::unlink(temporary.constData());
        failWith(error, path);
    };
    if (retried([&] { return ::ftruncate(file.get(), 0); }) != 0 || !writeAll(file.get(), bytes))
        giveUp(errno);
    // Best effort: some file systems have no permission bits to keep.
    ::fchmod(file.get(), mode);
    if (::fsync(file.get()) != 0)
        giveUp(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        giveUp(errno);
    if (const int error = file.close())
        failWith(error, path);
    syncDirectory(directory, path);
}

void createIfMissing(const QString &path)
{
    Descriptor file(openFile(path, O_WRONLY | O_APPEND | O_CREAT, 0666));
}

void removeFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        failWith(errno, path);
}

#else

QString windowsPath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The file's own error says little on Windows; what is known about the file says more.
[[noreturn]] void failWith(const QFileDevice &file, const QString &path)
{
    const QFileInfo info(windowsPath(path));
    int number = RuntimeError::PathFileAccess;
    if (file.error() == QFileDevice::ResourceError)
        number = RuntimeError::DiskFull;
    else if (file.error() == QFileDevice::PermissionsError || (info.exists() && !info.isWritable()))
        number = RuntimeError::PermissionDenied;
    else if (!info.exists())
        number = RuntimeError::FileNotFound;
    fail(number, path, file.errorString());
}

void createIfMissing(const QString &path)
{
    QFile file(windowsPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        failWith(file, path);
}

QByteArray readAll(const QString &path)
{
    QFile file(windowsPath(path));
    if (!file.exists())
        fail(RuntimeError::FileNotFound, path, QStringLiteral("file not found"));
    if (!file.open(QIODevice::ReadOnly))
        failWith(file, path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failWith(file, path);
    return bytes;
}

void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString name = windowsPath(path);
    // Opening the old file for writing asks the system itself: a read-only file or one locked by
    // another program must not be replaced.
    if (QFileInfo::exists(name)) {
        QFile old(name);
        if (!old.open(QIODevice::ReadWrite))
            failWith(old, path);
    }
    // QSaveFile flushes the new file to disk before it moves it over the old one.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        failWith(file, path);
    // Left uncommitted, the new file goes with the QSaveFile and the old one stays.
    if (file.write(bytes) != bytes.size() || !file.commit())
        failWith(file, path);
}

void removeFile(const QString &path)
{
    QFile file(windowsPath(path));
    if (file.exists() && !file.remove())
        failWith(file, path);
}

#endif

} // namespace

QString GetSystemDir(Platform &platform)
{
    QString dir = platform.recordDirectory();
    if (!dir.endsWith(QChar(separator)))
        dir += QChar(separator);
    return dir;
}

void Creafiletxt(const QString &nomefile)
{
    createIfMissing(nomefile);
}

QString Leggifiletxt(const QString &nomefile)
{
    // Every byte is content, a byte order mark at the start included.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(readAll(nomefile));
}

void Scrivifiletxt(const QString &nomefile, const QString &testo)
{
    replaceFile(nomefile, lineOf(testo));
}

std::optional<QByteArray> recordSnapshot(const QString &nomefile)
{
    if (!QFile::exists(QDir::cleanPath(QDir::fromNativeSeparators(nomefile))))
        return std::nullopt;
    return readAll(nomefile);
}

void restoreRecord(const QString &nomefile, const std::optional<QByteArray> &snapshot)
{
    if (snapshot)
        replaceFile(nomefile, *snapshot);
    else
        removeFile(nomefile);
}

QString scoreFilePath(const QString &recordDir)
{
    return recordDir + QChar(separator) + QString::fromUtf16(Texts::scoreFile);
}

QString nameFilePath(const QString &recordDir)
{
    return recordDir + QChar(separator) + QString::fromUtf16(Texts::nameFile);
}

bool beatsRecord(const QString &recordText, const QString &scoreText)
{
    const double record = leadingNumber(recordText);
    bool ok = false;
    double score = QLocale::system().toDouble(scoreText, &ok);
    // The label holds plain digits; a locale that writes its own digits still reads those.
    if (!ok)
        score = QLocale::c().toDouble(scoreText, &ok);
    if (!ok)
        throw RuntimeError(RuntimeError::TypeMismatch, scoreText);
    return record < score;
}
