/*
 * Carries the game's record calls over to SystemRecord. Paths and bytes are turned into the
 * system's names and std::string, and the Failure that comes back goes through raiseOn. That
 * either throws or lets the result be returned.
 */
#include "platform/recordfile.h"

#include "platform/recordsystem.h"
#include "rules/runtimeerror.h"

#include <string>
#include <vector>

namespace {

// Keeps the order: a file's place is its number, and the policy judges a stopped write by the last
// file, so settle needs the order replaceWhole was given.
std::vector<RecordPolicy::SystemName> systemNames(const QStringList &paths)
{
    std::vector<RecordPolicy::SystemName> names;
    for (const QString &path : paths)
        names.push_back(RecordFile::systemName(path));
    return names;
}

} // namespace

namespace RecordFile {

void raiseOn(const RecordPolicy::Failure &failed)
{
    if (!failed)
        return;
    QString detail = toldLine(failed);
    for (const RecordPolicy::Failure &also : failed.also)
        detail += u'\n' + toldLine(also);
    // The number comes from the first failure alone; those in also only add lines.
    throw RuntimeError(errorNumber(failed.code), detail);
}

QByteArray readAll(const QString &path)
{
    std::string bytes;
    raiseOn(SystemRecord::readAll(systemName(path), bytes));
    return QByteArray::fromStdString(bytes);
}

QByteArray readCommitted(const QStringList &paths, qsizetype file)
{
    std::string bytes;
    raiseOn(SystemRecord::readCommitted(systemNames(paths), std::size_t(file), bytes));
    return QByteArray::fromStdString(bytes);
}

void createIfMissing(const QString &path)
{
    raiseOn(SystemRecord::createIfMissing(systemName(path)));
}

bool replaceWhole(const QList<Replacement> &files, const RecordPolicy::StillWanted &stillWanted)
{
    std::vector<SystemRecord::Replacement> replacements;
    for (const Replacement &file : files)
        replacements.push_back({systemName(file.path), file.bytes.toStdString()});
    bool written = false;
    // A raise here loses written, even when the new files are in place.
    raiseOn(SystemRecord::replaceWhole(replacements, stillWanted, written));
    return written;
}

void settle(const QStringList &paths)
{
    raiseOn(SystemRecord::settle(systemNames(paths)));
}

} // namespace RecordFile
