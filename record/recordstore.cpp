#include "record/recordstore.h"

#include "platform/codepage.h"
#include "platform/platform.h"
#include "platform/recordfile.h"
#include "platform/sharedrecord.h"
#include "rules/numbers.h"
#include "rules/runtimeerror.h"

#include <QDir>
#include <QLocale>

namespace {

#ifdef Q_OS_WIN
constexpr char16_t separator = u'\\';
#else
constexpr char16_t separator = u'/';
#endif

constexpr char16_t scoreFileName[] = u"tavrec2.txt";
constexpr char16_t nameFileName[] = u"ntavrec2.txt";

// The system's 8-bit code page, as every text that goes to a file.
QByteArray lineOf(const QString &text)
{
    return toCodePage(text) + "\r\n";
}

QString textOf(const QByteArray &bytes)
{
    return fromCodePage(bytes);
}

QString withSeparator(QString dir)
{
    if (!dir.endsWith(QChar(separator)))
        dir += QChar(separator);
    return dir;
}

// The file's bytes; a file that is not there holds nothing.
QByteArray bytesIfThere(const QString &path)
{
    try {
        return RecordFile::readAll(path);
    } catch (const RuntimeError &error) {
        if (error.number() == RuntimeError::FileNotFound)
            return {};
        throw;
    }
}

} // namespace

QString GetSystemDir(Platform &platform)
{
    const QString dir = withSeparator(platform.recordDirectory());
    const QString former = platform.formerRecordDirectory();
    if (!former.isEmpty())
        carryOverRecordPair(withSeparator(former), dir);
    return dir;
}

void carryOverRecordPair(const QString &formerDir, const QString &recordDir)
{
    // The machine's record takes an account's earlier one through its keeper.
    if (SharedRecord::holds(scoreFilePath(recordDir))) {
        SharedRecord::carryOver(scoreFilePath(formerDir), nameFilePath(formerDir));
        return;
    }
    if (QDir::cleanPath(QDir::fromNativeSeparators(formerDir))
        == QDir::cleanPath(QDir::fromNativeSeparators(recordDir)))
        return;
    const QString scoreFile = scoreFilePath(recordDir);
    const QString nameFile = nameFilePath(recordDir);
    settleRecordPair(scoreFile, nameFile);
    QByteArray score;
    QByteArray name;
    try {
        // A pair of the folder's own is never overwritten; one that cannot be read raises again
        // when the start reads it, naming it.
        if (!bytesIfThere(scoreFile).isEmpty() || !bytesIfThere(nameFile).isEmpty())
            return;
        score = bytesIfThere(scoreFilePath(formerDir));
        name = bytesIfThere(nameFilePath(formerDir));
    } catch (const RuntimeError &error) {
        qWarning("%s", qPrintable(error.detail()));
        return;
    }
    if (score.isEmpty() && name.isEmpty())
        return;
    // Another account's game may be carrying the pair over at the same moment, or have made a
    // record since: only a pair that still holds nothing is written.
    RecordFile::replaceWhole(
            {{scoreFile, score}, {nameFile, name}},
            [](const std::vector<std::string> &now) { return now[0].empty() && now[1].empty(); });
}

void Creafiletxt(const QString &nomefile)
{
    // The machine's record files were made with their folder, and the game may not make them.
    if (SharedRecord::holds(nomefile)) {
        SharedRecord::read(nomefile);
        return;
    }
    RecordFile::createIfMissing(nomefile);
}

QString Leggifiletxt(const QString &nomefile)
{
    if (SharedRecord::holds(nomefile))
        return textOf(SharedRecord::read(nomefile));
    // A file of the pair is read as the pair's: while a write that was stopped between its
    // renames waits to be put right, the whole old pair shows, never a new score beside an old
    // record's name.
    for (const QString &name : {QString::fromUtf16(scoreFileName), QString::fromUtf16(nameFileName)}) {
        if (!nomefile.endsWith(QChar(separator) + name))
            continue;
        const QString recordDir = nomefile.chopped(name.size() + 1);
        const QStringList pair{scoreFilePath(recordDir), nameFilePath(recordDir)};
        return textOf(RecordFile::readCommitted(pair, pair.indexOf(nomefile)));
    }
    return textOf(RecordFile::readAll(nomefile));
}

void Scrivifiletxt(const QString &nomefile, const QString &testo)
{
    RecordFile::replaceWhole({{nomefile, lineOf(testo)}});
}

bool writeRecordPairIfBeaten(const QString &scoreFile, const QString &score,
                             const QString &nameFile, const QString &name)
{
    if (SharedRecord::holds(scoreFile))
        return SharedRecord::store(score, name);
    return RecordFile::replaceWhole(
            {{scoreFile, lineOf(score)}, {nameFile, lineOf(name)}},
            [&score](const std::vector<std::string> &now) {
                return beatsRecord(textOf(QByteArray::fromStdString(now[0])), score);
            });
}

void settleRecordPair(const QString &scoreFile, const QString &nameFile)
{
    // The keeper puts a stopped write of the machine's record right before each write of its own.
    if (SharedRecord::holds(scoreFile))
        return;
    try {
        RecordFile::settle({scoreFile, nameFile});
    } catch (const RuntimeError &error) {
        // Everything stays for the next start to put right; this one shows the files as they are.
        qWarning("%s", qPrintable(error.detail()));
    }
}

QString scoreFilePath(const QString &recordDir)
{
    return recordDir + QChar(separator) + QString::fromUtf16(scoreFileName);
}

QString nameFilePath(const QString &recordDir)
{
    return recordDir + QChar(separator) + QString::fromUtf16(nameFileName);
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
