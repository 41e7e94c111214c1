// Rewrites the record pair in the directory given as its argument as the game does, through its own
// store and record files.
//
//   recordwriter RECORDDIR               alternates two records over and over until it is
//                                        killed; says "ready" once the first pair is written
//   recordwriter --once RECORDDIR SCORE NAME
//                                        writes one pair and ends: 0 when it was written, 1 with
//                                        the error box's message on stderr when not
//   recordwriter --beat RECORDDIR RECORD SCORE NAME
//                                        ends a game as the game end does, RECORD being the
//                                        record that its start showed: 0 when the new record was
//                                        written (the player congratulated), 3 when it was not,
//                                        1 with the error box's message
//   recordwriter --start RECORDDIR       starts as start-up does (puts a stopped write right,
//                                        makes sure of both files, reads them) and prints the
//                                        two texts it shows, percent-encoded, on one line
//
// tst_recordstore kills it at random moments, and stops or fails each of its system calls in
// turn, and then looks at what the files hold.

#include "record/gameend.h"
#include "record/recordstore.h"
#include "rules/runtimeerror.h"

#include "recordfiles.h"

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
    RecordFiles::writeRecordPair(scoreFilePath(dir), score, nameFilePath(dir), name);
}

} // namespace

void printShown(const QString &text)
{
    std::fputs(text.toUtf8().toPercentEncoding().constData(), stdout);
}

int main(int argc, char **argv)
{
    const auto is = [&](const char *mode, int count) {
        return argc == count && std::strcmp(argv[1], mode) == 0;
    };
    const bool once = is("--once", 5);
    const bool beat = is("--beat", 6);
    const bool start = is("--start", 3);
    if (argc != 2 && !once && !beat && !start) {
        std::fprintf(stderr, "usage: recordwriter RECORDDIR | --once RECORDDIR SCORE NAME"
                             " | --beat RECORDDIR RECORD SCORE NAME | --start RECORDDIR\n");
        return 2;
    }
    try {
        if (start) {
            const QString dir = recordDirOf(argv[2]);
            settleRecordPair(scoreFilePath(dir), nameFilePath(dir));
            Creafiletxt(scoreFilePath(dir));
            Creafiletxt(nameFilePath(dir));
            printShown(Leggifiletxt(scoreFilePath(dir)));
            std::fputs(" ", stdout);
            printShown(Leggifiletxt(nameFilePath(dir)));
            std::fputs("\n", stdout);
            return 0;
        }
        if (beat) {
            const FinishedGame game{QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                                    QString::fromLocal8Bit(argv[5]), recordDirOf(argv[2])};
            return saveRecordIfBeaten(game) ? 0 : 3;
        }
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
