// The record keeper: the one program that writes the machine's record, setgid to the group that
// owns the record folder. It trusts nothing of its caller: it takes no argument and no
// environment, reads the score and the name on its standard input within fixed limits and a
// time limit, and holds the group only while it writes. What it does is told by its exit code
// and, on a failure, by lines on its standard output (platform/keeperprotocol.h).

#include "platform/keeperprotocol.h"
#include "platform/keeperrequest.h"
#include "platform/retried_unix.h"
#include "platform/sharedfiles_unix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {

using RecordPolicy::Failure;
using RecordPolicy::Name;

// Long enough for a game on a loaded machine, short enough that a caller who never finishes
// its input, or holds the lock, cannot keep the keeper for long.
constexpr int inputSeconds = 10;
constexpr int lockSeconds = 20;
// A keeper stopped this late leaves what a killed one does: the next write repairs it.
constexpr unsigned lifeSeconds = 60;

struct Groups
{
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
};

[[noreturn]] void stop()
{
    // Privileges in a state we did not ask for: nothing more may happen.
    std::_Exit(KeeperProtocol::Failed);
}

// Whatever the caller set up: a known signal state, no other descriptors, no environment, and
// the three standard descriptors open, so that no file of ours can become one of them. Tells
// whether the caller gave what the game gives: a standard input, and no environment at all.
struct Given
{
    bool input = false;
    bool environment = false;
};

Given cleanSlate()
{
    const Given given{::fcntl(0, F_GETFD) != -1, environ && environ[0]};
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && ::open("/dev/null", O_RDWR) != fd)
            stop();
    }
    ::close_range(3, ~0U, 0);
    ::clearenv();
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::umask(022);
    ::alarm(lifeSeconds);
    return given;
}

// The whole standard input, or a refusal: more than a request may hold, or not all of it within
// the time limit.
const char *readInput(std::string &input)
{
    timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    char chunk[16384];
    for (;;) {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed
                = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        const long left = inputSeconds * 1000L - elapsed;
        if (left <= 0)
            return KeeperProtocol::refusedInput;
        pollfd ready{0, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return KeeperProtocol::refusedInput;
        const std::size_t room = Keeper::maxRequestBytes + 1 - input.size();
        const ssize_t got = retried(
                [&] { return ::read(0, chunk, room < sizeof chunk ? room : sizeof chunk); });
        if (got < 0)
            return KeeperProtocol::refusedInput;
        if (got == 0)
            return nullptr;
        input.append(chunk, std::size_t(got));
        if (input.size() > Keeper::maxRequestBytes)
            return KeeperProtocol::refusedForm;
    }
}

const char *refusalOf(Keeper::Refusal refusal)
{
    switch (refusal) {
    case Keeper::Refusal::Form:
        return KeeperProtocol::refusedForm;
    case Keeper::Refusal::Score:
        return KeeperProtocol::refusedScore;
    case Keeper::Refusal::Name:
        return KeeperProtocol::refusedName;
    case Keeper::Refusal::None:
        break;
    }
    return nullptr;
}

Failure failure(long code, std::size_t file, Name name)
{
    Failure failed;
    failed.code = code;
    failed.file = file;
    failed.name = name;
    return failed;
}

// The record folder, reached from the root one folder at a time without following a link: every
// folder on the way is root's and no one else may write it; the record folder itself is root's
// and only its group may write it besides.
Failure openFolder(int &folder, gid_t &group)
{
    const std::string path = CONTARELLA_SHARED_RECORD_DIR;
    int at = retried([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (at < 0)
        return failure(errno, 0, Name::Folder);
    std::size_t begin = 0;
    for (;;) {
        begin = path.find_first_not_of('/', begin);
        const std::size_t end = path.find('/', begin);
        const std::string part = path.substr(begin, end == std::string::npos ? end : end - begin);
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        const int next = retried([&] {
            return ::openat(at, part.c_str(),
                            (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
        const int error = errno;
        ::close(at);
        if (next < 0)
            return failure(error, 0, Name::Folder);
        at = next;
        struct stat info;
        if (retried([&] { return ::fstat(at, &info); }) != 0) {
            const int statError = errno;
            ::close(at);
            return failure(statError, 0, Name::Folder);
        }
        long problem = 0;
        if (info.st_uid != 0)
            problem = KeeperProtocol::othersOwn;
        else if (info.st_mode & (last ? S_IWOTH : S_IWGRP | S_IWOTH))
            problem = KeeperProtocol::othersMayWrite;
        if (problem) {
            ::close(at);
            return failure(problem, 0, Name::Folder);
        }
        if (last) {
            folder = at;
            group = info.st_gid;
            return {};
        }
        begin = end;
    }
}

// Held from the repair to the last rename; another keeper waits for it within the limit.
Failure lockFolder(int folder, gid_t group, int &lock)
{
    const std::size_t file = KeeperProtocol::lockIndex;
    lock = retried([&] {
        return ::openat(folder, KeeperProtocol::lockFile,
                        O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    });
    if (lock < 0)
        return failure(errno, file, Name::Record);
    struct stat info;
    if (retried([&] { return ::fstat(lock, &info); }) != 0)
        return failure(errno, file, Name::Record);
    if (const long problem = SharedFiles::problemOf(info, group))
        return failure(problem, file, Name::Record);
    if (info.st_nlink != 1)
        return failure(KeeperProtocol::moreNames, file, Name::Record);
    constexpr long stepNanoseconds = 20000000;
    for (long waited = 0; waited < lockSeconds * 1000000000L; waited += stepNanoseconds) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0)
            return {};
        if (errno != EWOULDBLOCK && errno != EINTR)
            return failure(errno, file, Name::Record);
        const timespec step{0, stepNanoseconds};
        ::nanosleep(&step, nullptr);
    }
    return failure(EWOULDBLOCK, file, Name::Record);
}

// The write itself, with the group raised; written tells whether the new pair is in place.
Failure writeRecord(const Keeper::Request &request, bool &written)
{
    written = false;
    int folder = -1;
    gid_t group = 0;
    if (Failure failed = openFolder(folder, group))
        return failed;
    int lock = -1;
    Failure failed = lockFolder(folder, group, lock);
    if (!failed) {
        SharedFiles files(folder, group);
        const std::string score = request.score;
        failed = RecordPolicy::replaceWhole(
                files, {request.score + "\r\n", request.name + "\r\n"},
                [&score](const std::vector<std::string> &now) {
                    return Keeper::beats(now[0], score);
                },
                written);
    }
    if (lock >= 0)
        ::close(lock);
    ::close(folder);
    return failed;
}

void report(const Failure &failed)
{
    std::printf("%ld %zu %d\n", failed.code, failed.file, int(failed.name));
    for (const Failure &also : failed.also)
        report(also);
}

int refuse(const char *what)
{
    std::printf("refused %s\n", what);
    return KeeperProtocol::Refused;
}

} // namespace

int main(int argc, char **)
{
    Groups groups;
    if (::getresgid(&groups.real, &groups.effective, &groups.saved) != 0)
        stop();
    // The group goes at once, kept only as the saved one for the write.
    if (::setresgid(gid_t(-1), groups.real, gid_t(-1)) != 0)
        stop();
    const Given given = cleanSlate();

    if (argc != 1)
        return refuse(KeeperProtocol::refusedArguments);
    if (given.environment)
        return refuse(KeeperProtocol::refusedEnvironment);
    if (!given.input)
        return refuse(KeeperProtocol::refusedInput);
    std::string input;
    if (const char *refused = readInput(input))
        return refuse(refused);
    const Keeper::Request request = Keeper::parseRequest(input);
    if (const char *refused = refusalOf(request.refusal))
        return refuse(refused);

    // Only the validated request reaches the section that holds the group.
    if (::setresgid(gid_t(-1), groups.saved, gid_t(-1)) != 0)
        stop();
    bool written = false;
    const Failure failed = writeRecord(request, written);
    // For good: nothing that follows may raise it again.
    if (::setresgid(groups.real, groups.real, groups.real) != 0)
        stop();
    gid_t real, effective, saved;
    if (::getresgid(&real, &effective, &saved) != 0 || effective != groups.real
        || saved != groups.real)
        stop();

    if (failed) {
        report(failed);
        return KeeperProtocol::Failed;
    }
    return written ? KeeperProtocol::Written : KeeperProtocol::NotBeaten;
}
