#pragma once

// The record files' system calls on Linux (and other Unix systems), in plain C++ without Qt, so
// that a small program of its own can write the records with the very calls and policy the game
// uses; recordfile_unix.cpp wraps them for the game. How a pair is replaced is recordpolicy's;
// this carries out its steps.
//
// Paths are the system's bytes, as the environment and the file system give them; bytes go to
// and come from the files unchanged. The files of a pair that lie in one folder are reached
// through one descriptor of that folder, opened and checked once, one step at a time from the
// root, so that no folder swapped on the way can split the pair or lead elsewhere.
//
// Link the static library contarella_recordcore (this and recordpolicy, nothing else) and:
//
//     #include "platform/recordcore_unix.h"
//
//     bool written = false;
//     const RecordPolicy::Failure failed = UnixRecord::replaceWhole(
//             {{"/some/folder/tavrec2.txt", "12\r\n"}, {"/some/folder/ntavrec2.txt", "Ugo\r\n"}},
//             [](const std::vector<std::string> &now) { return stillBeaten(now[0]); }, written);
//     if (failed)
//         std::fprintf(stderr, "%s\n", UnixRecord::told(failed).c_str());
//
// The files and their folder must be the running account's and every folder on the way the
// account's or root's, and no one else may write any of them (the account's own private group
// aside, and on the way a sticky folder such as /tmp). Every call retries what a signal interrupted and reports any
// other failure; none raises, none keeps anything open when it returns.

#include "platform/recordpolicy.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace UnixRecord {

using RecordPolicy::Failure;

// Our own codes beside errno's (a folder has EISDIR of its own).
constexpr long notRegular = -1;
constexpr long othersOwn = -2;
constexpr long othersMayWrite = -3;
// A file of the machine's record with a name outside its folder (the record keeper's refusal).
constexpr long moreNames = -4;

// The words for a code: the system's (strerror) or ours, in English.
std::string reason(long code);
// "name: reason" for the failure and each thing that failed while it was undone, one a line.
std::string told(const Failure &failure);

// The whole file. A missing file is ENOENT.
Failure readAll(const std::string &path, std::string &bytes);
// File number file of the pair as recordpolicy's committed() gives it: while a write that was
// stopped between its renames waits to be put right, the old content it would put back. A
// missing file is ENOENT.
Failure readCommitted(const std::vector<std::string> &paths, std::size_t file, std::string &bytes);
// Creates the file empty when it is missing; an existing file keeps its bytes.
Failure createIfMissing(const std::string &path);

struct Replacement
{
    std::string path;
    std::string bytes;
};

// Gives each file its new bytes, all of them or none (recordpolicy's replaceWhole). A temporary
// is always a regular file of the owner's with one link; anything else left under its name is
// removed first, never written through. stillWanted, when given, is asked under the write's lock
// with what the files hold then; written says whether the new files were put in place.
Failure replaceWhole(const std::vector<Replacement> &files,
                     const RecordPolicy::StillWanted &stillWanted, bool &written);

// Puts right what a replaceWhole of these files left when it was stopped between its renames;
// when a step of that fails, everything is left as it was.
Failure settle(const std::vector<std::string> &paths);

// Whether the group is a private group of the account: the account's own group, of which no
// other account is a member or has it as its own, so that only the account can write what the
// group may.
bool isPrivateGroup(gid_t group, uid_t account);

} // namespace UnixRecord
