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
//     UnixRecord::Trust trust; // the game's: the player's own files; see Trust below
//     bool written = false;
//     const RecordPolicy::Failure failed = UnixRecord::replaceWhole(
//             {{"/some/folder/tavrec2.txt", "12\r\n"}, {"/some/folder/ntavrec2.txt", "Ugo\r\n"}},
//             [](const std::vector<std::string> &now) { return stillBeaten(now[0]); }, written,
//             trust);
//     if (failed)
//         std::fprintf(stderr, "%s\n", UnixRecord::told(failed).c_str());
//
// Every call retries what a signal interrupted and reports any other failure; none raises, none
// keeps anything open when it returns.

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

// Whose files the record may be, and how far a name is followed.
struct Trust
{
    // The account that must own the record folder and files: by default the one running.
    uid_t owner;
    // A group besides a private group of the owner's (one with no other member) that may write
    // the record folder and files, such as the group of a shared record; none by default.
    gid_t group;
    // Whether a link at a record's name is followed, to a file of the owner's in a folder of the
    // owner's. When not, a link there is refused as no regular file.
    bool followLinks = true;

    Trust();
};

// The words for a code: the system's (strerror) or ours, in English.
std::string reason(long code);
// "name: reason" for the failure and each thing that failed while it was undone, one a line.
std::string told(const Failure &failure);

// The whole file. A missing file is ENOENT.
Failure readAll(const std::string &path, std::string &bytes, const Trust &trust = {});
// File number file of the pair as recordpolicy's committed() gives it: while a write that was
// stopped between its renames waits to be put right, the old content it would put back. A
// missing file is ENOENT.
Failure readCommitted(const std::vector<std::string> &paths, std::size_t file, std::string &bytes,
                      const Trust &trust = {});
// Creates the file empty when it is missing; an existing file keeps its bytes.
Failure createIfMissing(const std::string &path, const Trust &trust = {});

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
                     const RecordPolicy::StillWanted &stillWanted, bool &written,
                     const Trust &trust = {});

// Puts right what a replaceWhole of these files left when it was stopped between its renames;
// when a step of that fails, everything is left as it was.
Failure settle(const std::vector<std::string> &paths, const Trust &trust = {});

// Whether the group is a private group of the account: the account's own group, of which no
// other account is a member or has it as its own, so that only the account can write what the
// group may.
bool isPrivateGroup(gid_t group, uid_t account);

} // namespace UnixRecord
