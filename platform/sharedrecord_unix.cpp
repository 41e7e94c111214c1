/*
 * Reads the machine-wide score and name directly, but has a separate setgid program do the
 * writing. found() settles once per run whether that program and the folder are usable, and read()
 * and store() count on a folder that is not empty. Reading goes through SharedFiles and
 * committed(), the record policy's own view of the pair. Writing sends one request to a spawned
 * keeper, collects its answer, and turns the exit status into a bool or a RuntimeError.
 * carryOver() builds on store() and leaves a mark file once it is done.
 */
#include "platform/sharedrecord.h"

#include "platform/keeperprotocol.h"
#include "platform/keeperrequest.h"
#include "platform/platformtexts.h"
#include "platform/recordfile.h"
#include "platform/recordpolicy.h"
#include "platform/retried_unix.h"
#include "platform/sharedfiles_unix.h"
#include "platform/systemname_unix.h"
#include "rules/runtimeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both fields are set together or not at all, so an empty folder also means that there is no
// keeper to run.
struct Found
{
    QString folder;
    QByteArray keeper;
};

// The program's own folder, as the kernel has it: the keeper is looked for beside the program
// that runs, wherever the tree was installed or moved.
QByteArray programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink() adds no terminator and cuts a long path without an error. A result that fills the
    // buffer may therefore be cut and is refused: with 4096 bytes of room, 4095 is the longest
    // length accepted.
    if (length <= 0 || size_t(length) >= sizeof path)
        return {};
    const QByteArray program(path, length);
    // For /opt/game/bin/play this gives /opt/game/bin, without the slash.
    return program.left(program.lastIndexOf('/'));
}

const Found &found()
{
    // Worked out on the first call and kept until the program ends, so a keeper or folder that
    // appears or goes later is not noticed before the next start.
    static const Found result = [] {
        Found here;
        const QByteArray keeper = programFolder() + "/recordkeeper";
        struct stat info;
        // A keeper that is not root's and setgid (an install without root) could write nothing.
        if (::stat(keeper.constData(), &info) != 0 || !S_ISREG(info.st_mode)
            || !(info.st_mode & S_ISGID) || info.st_uid != 0)
            return here;
        // lstat() turns down a folder that is a link, in line with the O_NOFOLLOW in read(), which
        // could not open one.
        if (::lstat(CONTARELLA_SHARED_RECORD_DIR, &info) != 0 || !S_ISDIR(info.st_mode))
            return here;
        here.folder = QDir::cleanPath(nameText(CONTARELLA_SHARED_RECORD_DIR));
        here.keeper = keeper;
        return here;
    }();
    return result;
}

// Closes the descriptor on every way out, exceptions included.
struct Descriptor
{
    // Must not be copied, as each copy would close the same number again. To close early, take the
    // number out with std::exchange and leave -1, as store() does.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

RecordPolicy::Failure failureOf(long code, const QString &shown)
{
    RecordPolicy::Failure failed;
    failed.code = code;
    failed.where = nameBytes(shown);
    return failed;
}

[[noreturn]] void raise(long code, const QString &shown)
{
    // The throw that follows keeps the noreturn promise should raiseOn() come back.
    RecordFile::raiseOn(failureOf(code, shown));
    throw RuntimeError(RuntimeError::Internal, shown);
}

RuntimeError refusal(const QString &shown, const char *reason)
{
    return RuntimeError(RuntimeError::PathFileAccess,
                        shown + QStringLiteral(": ") + QString::fromUtf8(reason));
}

// Root's and written by no one else, or the refusal's code.
long ownershipOf(const struct stat &info)
{
    // For the folder itself. Its group is not tested, since it is this folder that sets the group
    // its files must have.
    if (info.st_uid != 0)
        return KeeperProtocol::othersOwn;
    if (info.st_mode & S_IWOTH)
        return KeeperProtocol::othersMayWrite;
    return 0;
}

// Turns the numbers of a failure into the path the player is shown: file 0 is the score, 1 the
// name, and any other number the lock file. With name 2, which is Kept, file 1 gives the name
// file's path with the kept suffix. For Folder the file number does not matter.
QString shownFile(long file, long name)
{
    const QString folder = found().folder;
    const char *base = file == 0 ? KeeperProtocol::scoreFile
            : file == 1          ? KeeperProtocol::nameFile
                                 : KeeperProtocol::lockFile;
    switch (RecordPolicy::Name(name)) {
    case RecordPolicy::Name::Folder:
        return folder;
    case RecordPolicy::Name::Temporary:
        return folder + u'/' + QLatin1StringView(base)
                + QLatin1StringView(KeeperProtocol::temporarySuffix);
    case RecordPolicy::Name::Kept:
        return folder + u'/' + QLatin1StringView(base)
                + QLatin1StringView(KeeperProtocol::keptSuffix);
    case RecordPolicy::Name::Record:
        break;
    }
    return folder + u'/' + QLatin1StringView(base);
}

// The error box for what the keeper said: a line per failed step, or what it refused.
[[noreturn]] void raiseFor(int exitCode, const QByteArray &said)
{
    const QString keeper = nameText(found().keeper.toStdString());
    const QList<QByteArray> lines = said.trimmed().split('\n');
    if (exitCode == KeeperProtocol::Refused) {
        // sizeof counts the terminator as well, so it is 8: the seven letters and the one
        // character after them. What remains is the reason; a shorter line leaves it empty and
        // matches neither case.
        const QByteArray what = lines.value(0).mid(qsizetype(sizeof "refused"));
        if (what == KeeperProtocol::refusedScore)
            throw refusal(shownFile(0, 0), PlatformTexts::refusedScore);
        if (what == KeeperProtocol::refusedName)
            throw refusal(shownFile(1, 0), PlatformTexts::refusedName);
    } else if (exitCode == KeeperProtocol::Failed) {
        RecordPolicy::Failure failed;
        // A line holds three numbers: code, file and name. On Linux "13 1 2" is a refused
        // permission (EACCES) on the name file's kept name.
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            bool codeOk = false, fileOk = false, nameOk = false;
            const long code = fields.value(0).toLong(&codeOk);
            const long file = fields.value(1).toLong(&fileOk);
            const long name = fields.value(2).toLong(&nameOk);
            // Anything that is not exactly three numbers in range is passed over. The bounds also
            // ensure that the cast in shownFile() yields a real Name.
            if (fields.size() != 3 || !codeOk || !fileOk || !nameOk || code == 0 || file < 0
                || file > KeeperProtocol::lockIndex || name < 0
                || name > long(RecordPolicy::Name::Folder))
                continue;
            RecordPolicy::Failure step = failureOf(code, shownFile(file, name));
            // The first usable line becomes the failure itself and later ones go along in also, so
            // the keeper's order decides which is told as the main one.
            if (!failed)
                failed = std::move(step);
            else
                failed.also.push_back(std::move(step));
        }
        RecordFile::raiseOn(failed);
    }
    // Reached for an unknown exit code, for a reason matched by neither text above, and when no
    // line of a failed run could be used.
    throw refusal(keeper, PlatformTexts::refusedRequest);
}

} // namespace

namespace SharedRecord {

QString folder()
{
    return found().folder;
}

bool holds(const QString &path)
{
    const QString shared = found().folder;
    // Only files directly in the folder count, not those in a folder below it. The comparison is
    // of cleaned text, so a link to the same place does not match.
    return !shared.isEmpty() && QFileInfo(QDir::cleanPath(path)).path() == shared;
}

QByteArray read(const QString &path)
{
    const QString shown = QDir::cleanPath(path);
    const std::string base = nameBytes(QFileInfo(shown).fileName());
    // Only the two record names are served; any other is reported as missing without touching the
    // disk, spares and kept files included.
    const long file = base == KeeperProtocol::scoreFile ? 0
            : base == KeeperProtocol::nameFile          ? 1
                                                        : -1;
    if (file < 0)
        raise(ENOENT, shown);
    // The folder is opened once, and its check and all the reads go through this descriptor, so
    // they concern the same folder even if the path is changed in between.
    Descriptor folder{retried([] {
        return ::open(CONTARELLA_SHARED_RECORD_DIR,
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    })};
    if (folder.fd < 0)
        raise(errno, found().folder);
    struct stat info;
    if (::fstat(folder.fd, &info) != 0)
        raise(errno, found().folder);
    if (const long refused = ownershipOf(info))
        raise(refused, found().folder);
    // With the keeper's own rules, and as a file of the pair: while a write that was stopped
    // between its renames waits for the next one to put it right, the whole old pair shows.
    SharedFiles files(folder.fd, info.st_gid);
    std::string bytes;
    bool exists = false;
    RecordPolicy::Failure failed = RecordPolicy::committed(files, std::size_t(file), bytes, exists);
    if (failed) {
        // SharedFiles leaves where empty, so the paths are filled in here. They come from the
        // failure's own numbers, not from path, as the failed step may concern another name than
        // the one asked for.
        failed.where = nameBytes(shownFile(long(failed.file), long(failed.name)));
        for (RecordPolicy::Failure &also : failed.also)
            also.where = nameBytes(shownFile(long(also.file), long(also.name)));
        RecordFile::raiseOn(failed);
    }
    return QByteArray::fromStdString(bytes);
}

// The order matters: spawn, close the child's ends here, send the request, end it with shutdown(),
// read the answer to its end, then wait. Waiting before reading could hang, with the keeper
// blocked on a full pipe.
bool store(const QString &score, const QString &name)
{
    const QByteArray keeper = found().keeper;
    const QString shownKeeper = nameText(keeper.toStdString());
    // A score of 1200 and the name AB make eight bytes: 1200, a line feed, AB, a line feed.
    const QByteArray request = score.toLocal8Bit() + '\n' + name.toLocal8Bit() + '\n';

    // A socket for the request, so that a keeper that stops reading early cannot raise SIGPIPE
    // in the game.
    int input[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        raise(errno, shownKeeper);
    Descriptor ours{input[0]}, theirs{input[1]};
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        raise(errno, shownKeeper);
    Descriptor said{output[0]}, saying{output[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across exec, while the originals are close-on-exec. The
    // keeper thus gets the socket as standard input and the pipe as standard output, and no other
    // descriptor from this function.
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, saying.fd, 1);
    // No argument and no environment: the keeper takes neither.
    char name0[] = "recordkeeper";
    char *arguments[] = {name0, nullptr};
    char *environment[] = {nullptr};
    pid_t child = 0;
    const int spawned
            = ::posix_spawn(&child, keeper.constData(), &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    ::close(std::exchange(theirs.fd, -1));
    ::close(std::exchange(saying.fd, -1));
    // posix_spawn() returns its error number instead of setting errno.
    if (spawned != 0)
        raise(spawned, shownKeeper);

    for (qsizetype sent = 0; sent < request.size();) {
        // send() may take only part of the request, so each round goes on from what was sent so
        // far.
        const ssize_t done = retried([&] {
            return ::send(ours.fd, request.constData() + sent, size_t(request.size() - sent),
                          MSG_NOSIGNAL);
        });
        // A keeper that stopped reading says why.
        if (done < 0)
            break;
        sent += done;
    }
    ::shutdown(ours.fd, SHUT_WR);
    QByteArray answer;
    char chunk[4096];
    // The end comes only when no write end of the pipe is open, which is why this process closed
    // its own copy after the spawn. Reading goes on past the limit without storing, so a talkative
    // keeper is not blocked. The limit is tested before appending, so answer holds at most 65535 +
    // 4096 = 69631 bytes.
    for (;;) {
        const ssize_t got = retried([&] { return ::read(said.fd, chunk, sizeof chunk); });
        if (got <= 0)
            break;
        // A few lines at most; anything beyond is no answer of the keeper's.
        if (answer.size() < 65536)
            answer.append(chunk, got);
    }
    int status = 0;
    if (retried([&] { return ::waitpid(child, &status, 0); }) < 0)
        raise(errno, shownKeeper);
    // The exit code below has a meaning only for a keeper that ended by itself, so death by a
    // signal is dealt with first.
    if (WIFSIGNALED(status))
        throw RuntimeError(RuntimeError::Internal,
                           shownKeeper + QStringLiteral(": ")
                                   + QString::fromUtf8(PlatformTexts::keeperStopped)
                                   + QString::number(WTERMSIG(status)));
    const int exitCode = WEXITSTATUS(status);
    if (exitCode == KeeperProtocol::Written)
        return true;
    // Not an error: the record on disk was at least as good when the keeper looked.
    if (exitCode == KeeperProtocol::NotBeaten)
        return false;
    raiseFor(exitCode, answer);
}

void carryOver(const QString &formerScoreFile, const QString &formerNameFile)
{
    const QString mark = QFileInfo(formerScoreFile).path() + QStringLiteral("/carried-over");
    // Without a former score there is nothing to carry, and no mark is made either.
    if (!QFileInfo::exists(formerScoreFile) || QFileInfo::exists(mark))
        return;
    // Takes off one CR LF pair, so that the request below does not get a second line end.
    const auto withoutLineEnd = [](QByteArray bytes) {
        if (bytes.endsWith("\r\n"))
            bytes.chop(2);
        return bytes;
    };
    try {
        const QByteArray score = withoutLineEnd(RecordFile::readAll(formerScoreFile));
        const QByteArray name = QFileInfo::exists(formerNameFile)
                ? withoutLineEnd(RecordFile::readAll(formerNameFile))
                : QByteArray();
        // One the keeper would never take is marked without going.
        const Keeper::Request request
                = Keeper::parseRequest((score + '\n' + name + '\n').toStdString());
        if (request.refusal == Keeper::Refusal::None)
            store(QString::fromLocal8Bit(score), QString::fromLocal8Bit(name));
        // Also reached when store() returned false, as a record that does not beat the machine's
        // need not be tried again. An exception skips this line, which is what leaves the next
        // start to retry.
        RecordFile::createIfMissing(mark);
    } catch (const RuntimeError &error) {
        qWarning("%s", qPrintable(error.detail()));
    }
}

} // namespace SharedRecord
