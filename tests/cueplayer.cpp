// Plays wave cues through the game's own code path (RealPlatform::playWave), for the sound tests.
//
//   cueplayer [--timing] [--libraries] [--wait MS] STEP...
//
// Each STEP is a wave file to play (replacing the one still playing), a number of milliseconds to
// sleep, or "-" to wait for a line on standard input (so that a test can change the sound server
// in between). After the last step it waits MS milliseconds (default 1000) and ends the way the
// game does. With --timing it prints how long each playWave call took, as "cue N: X ms", as soon
// as the call has returned. With --libraries it prints, before it ends, each shared library it
// has loaded by then, as "library: PATH".

#include "platform/realplatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: cueplayer [--timing] [--libraries] [--wait MS] FILE|DELAY_MS|- ...\n");
    std::exit(2);
}

bool isNumber(const char *text)
{
    if (!*text)
        return false;
    for (const char *c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

int milliseconds(const char *text)
{
    const long value = isNumber(text) ? std::strtol(text, nullptr, 10) : -1;
    if (value < 0 || value > 600000)
        usage();
    return int(value);
}

void sleepFor(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The files of the process's mappings that are shared libraries.
void printLibraries()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, mode, offset, device, inode, path;
        fields >> range >> mode >> offset >> device >> inode >> path;
        if (path.find(".so") != std::string::npos)
            libraries.insert(path);
    }
    for (const std::string &library : libraries)
        std::printf("library: %s\n", library.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    bool timing = false;
    bool libraries = false;
    int waitMs = 1000;
    std::vector<const char *> steps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timing") == 0)
            timing = true;
        else if (std::strcmp(argv[i], "--libraries") == 0)
            libraries = true;
        else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
            waitMs = milliseconds(argv[++i]);
        else
            steps.push_back(argv[i]);
    }
    if (steps.empty())
        usage();

    RealPlatform platform;
    int cues = 0;
    for (const char *step : steps) {
        if (std::strcmp(step, "-") == 0) {
            int c;
            while ((c = std::getchar()) != EOF && c != '\n') { }
        } else if (isNumber(step)) {
            sleepFor(milliseconds(step));
        } else {
            const auto start = std::chrono::steady_clock::now();
            platform.playWave(QByteArray(step));
            const std::chrono::duration<double, std::milli> took
                    = std::chrono::steady_clock::now() - start;
            ++cues;
            if (timing) {
                std::printf("cue %d: %.3f ms\n", cues, took.count());
                std::fflush(stdout);
            }
        }
    }
    sleepFor(waitMs);
    if (libraries)
        printLibraries();
    platform.endProgram(0);
}
