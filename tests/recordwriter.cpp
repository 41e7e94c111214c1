// Rewrites the record pair in the directory given as its argument through the game's own store.
//
//   recordwriter RECORDDIR               alternates two records over and over until it is
//                                        killed; says "ready" once the first pair is written
//   recordwriter --once RECORDDIR SCORE NAME
//                                        writes one pair and ends: 0 when it was written, 1 with
//                                        the error box's message on stderr when not
//
// tst_recordstore kills it at random moments, and stops or fails each of its system calls in
// turn, and then looks at what the files hold.

#include "record/recordstore.h"
#include "rules/runtimeerror.h"

#include <cstdio>
#include <cstring>

namespace {

// As start-up builds it: the directory ends with a separator, the path doubles it.
QString recordDirOf(const char *argument)
{
    return QString::fromLocal8Bit(argument) + u'/';
}

void writePair(const QString &dir, const QString &score, const QString &name)
{
    writeRecordPair(scoreFilePath(dir), score, nameFilePath(dir), name);
}

} // namespace

int main(int argc, char **argv)
{
    const bool once = argc == 5 && std::strcmp(argv[1], "--once") == 0;
    if (argc != 2 && !once) {
        std::fprintf(stderr, "usage: recordwriter RECORDDIR | --once RECORDDIR SCORE NAME\n");
        return 2;
    }
    try {
        if (once) {
            writePair(recordDirOf(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]));
            return 0;
        }
        const QString dir = recordDirOf(argv[1]);
        for (long round = 0;; ++round) {
            const bool odd = round % 2 != 0;
            writePair(dir, odd ? QStringLiteral("12") : QStringLiteral("7"),
                      odd ? QStringLiteral("Niccolò") : QStringLiteral("Zoë"));
            if (round == 0) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
        }
    } catch (const RuntimeError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
