// Linked with the game's own main into contarella_unkept (and with bench_play into
// bench_play_unkept): before main runs, it turns off what the window's drawing keeps between
// frames, so that the benchmarks show what each buys. BENCH_UNKEPT names what is turned off,
// with commas: labels, warmup; unset or "all", everything; "none", nothing.

#include "app/keptlooks.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

namespace {

unsigned named(const std::string &name)
{
    if (name == "labels")
        return KeptLooks::LabelLayouts;
    if (name == "warmup")
        return KeptLooks::WarmUp;
    if (name == "all")
        return KeptLooks::All;
    if (name == "none")
        return 0;
    std::fprintf(stderr, "BENCH_UNKEPT names nothing called %s\n",
                 name.c_str());
    std::exit(2);
}

const bool turnedOff = [] {
    const char *list = std::getenv("BENCH_UNKEPT");
    if (!list || !*list) {
        KeptLooks::turnOff(KeptLooks::All);
        return true;
    }
    const std::string names(list);
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t end = std::min(names.find(',', start), names.size());
        if (end > start)
            KeptLooks::turnOff(named(names.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}();

} // namespace
