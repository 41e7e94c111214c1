#pragma once

// What each system gives the game's record calls (recordfile.cpp, the same for every system):
// its record core, a path as the core takes it, and a failure as the player is told it.

#include "platform/recordpolicy.h"

#include <QString>

#ifdef _WIN32
#include "platform/recordcore_win.h"
namespace SystemRecord = WinRecord;
#else
#include "platform/recordcore_unix.h"
namespace SystemRecord = UnixRecord;
#endif

namespace RecordFile {

RecordPolicy::SystemName systemName(const QString &path);
// "name: reason", the name as the player knows it.
QString toldLine(const RecordPolicy::Failure &failed);
// The run-time error's number for the failure's code.
int errorNumber(long code);

} // namespace RecordFile
