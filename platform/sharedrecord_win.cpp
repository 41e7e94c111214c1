#include "platform/sharedrecord.h"

// On Windows the record has always been the machine's: it lives in the Windows directory.
namespace SharedRecord {

QString folder()
{
    return {};
}

bool holds(const QString &)
{
    return false;
}

QByteArray read(const QString &)
{
    return {};
}

bool store(const QString &, const QString &)
{
    return false;
}

void carryOver(const QString &, const QString &) { }

} // namespace SharedRecord
