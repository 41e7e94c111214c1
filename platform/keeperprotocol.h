#pragma once

#include "platform/recordcore_unix.h"

// What the record keeper tells the game that ran it: its exit code, and on a failure one line on
// its standard output for each step that failed, "CODE FILE NAME": the system's error number (or
// one of the refusals below), the file (0 the score file, 1 the name file, 2 the lock) and which
// of its names (RecordPolicy::Name). A refused request gives one line "refused WHAT".

namespace KeeperProtocol {

enum Exit { Written = 0, NotBeaten = 1, Refused = 2, Failed = 3 };

// Refusals that no errno says: the record core's own codes.
inline constexpr long notRegular = UnixRecord::notRegular;
inline constexpr long othersOwn = UnixRecord::othersOwn;
inline constexpr long othersMayWrite = UnixRecord::othersMayWrite;
inline constexpr long moreNames = UnixRecord::moreNames;

inline constexpr char scoreFile[] = "tavrec2.txt";
inline constexpr char nameFile[] = "ntavrec2.txt";
// Held while the keeper repairs and writes; only the group may open it.
inline constexpr char lockFile[] = "contarella.lock";
inline constexpr int lockIndex = 2;
inline constexpr char temporarySuffix[] = ".new";
inline constexpr char keptSuffix[] = ".old";

inline constexpr char refusedForm[] = "form";
inline constexpr char refusedScore[] = "score";
inline constexpr char refusedName[] = "name";
inline constexpr char refusedArguments[] = "arguments";
inline constexpr char refusedEnvironment[] = "environment";
// No standard input, or not all of the request within the time limit.
inline constexpr char refusedInput[] = "input";

} // namespace KeeperProtocol
