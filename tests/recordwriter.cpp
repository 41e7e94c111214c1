// Rewrites the record pair in the directory given as its argument, over and over, alternating two
// records, until it is killed. tst_recordstore kills it at random moments and then looks at what
// the files hold. It says "ready" once the first pair is written.

#include "platform/runtimeerror.h"
#include "record/recordstore.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: recordwriter RECORDDIR\n");
        return 2;
    }
    // As start-up builds it: the directory ends with a separator, the path doubles it.
    const QString dir = QString::fromLocal8Bit(argv[1]) + u'/';
    try {
        for (long round = 0;; ++round) {
            const bool odd = round % 2 != 0;
            Scrivifiletxt(scoreFilePath(dir), odd ? QStringLiteral("12") : QStringLiteral("7"));
            Scrivifiletxt(nameFilePath(dir),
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
