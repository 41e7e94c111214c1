// Plays wave cues through the game's own code path (RealPlatform::playWave), for the sound test.
//
//   cueplayer [--timing] [--wait MS] FILE [DELAY_MS FILE2]
//
// Plays FILE, optionally FILE2 DELAY_MS later (replacing FILE if it still plays), then waits MS
// milliseconds (default 1000) after the last cue and ends the way the game does. With --timing
// it prints how long each playWave call took, as "cue N: X ms".

#include "platform/realplatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: cueplayer [--timing] [--wait MS] FILE [DELAY_MS FILE2]\n");
    std::exit(2);
}

int milliseconds(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 600000)
        usage();
    return int(value);
}

} // namespace

int main(int argc, char **argv)
{
    bool timing = false;
    int waitMs = 1000;
    std::vector<const char *> rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timing") == 0)
            timing = true;
        else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc)
            waitMs = milliseconds(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    if (rest.size() != 1 && rest.size() != 3)
        usage();

    RealPlatform platform;
    const auto cue = [&](int number, const char *path) {
        const auto start = std::chrono::steady_clock::now();
        platform.playWave(QByteArray(path));
        const std::chrono::duration<double, std::milli> took
                = std::chrono::steady_clock::now() - start;
        if (timing)
            std::printf("cue %d: %.3f ms\n", number, took.count());
    };

    cue(1, rest[0]);
    if (rest.size() == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds(rest[1])));
        cue(2, rest[2]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    platform.endProgram(0);
}
