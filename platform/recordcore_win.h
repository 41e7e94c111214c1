#pragma once

// The record files' Win32 calls in plain C++, without Qt, so that they build and are tested with
// a bare MinGW compiler; recordfile_win.cpp wraps them for the rest of the game. How a pair is
// replaced is recordpolicy's; this carries out its steps. Paths are whole
// Windows paths; bytes go to and come from the files unchanged.

#include "platform/recordpolicy.h"

#include <string>
#include <vector>

namespace WinRecord {

// What went wrong: the policy's one Failure, its where the file as the player knows it, each
// thing that failed on the way in also.
using Failure = RecordPolicy::Failure;

// Our own codes, with the customer bit set so that they meet no system code: a name that leads
// to a folder, or to anything else that is no file on a disk.
constexpr long isFolder = 0x20000001;
constexpr long notRegular = 0x20000002;

// The system's words for a code, or ours.
std::wstring reason(long code);

Failure readAll(const std::wstring &path, std::string &bytes);
// File number file of the pair as recordpolicy's committed() gives it: while a write that was
// stopped between its replacements waits to be put right, the old content it would put back.
Failure readCommitted(const std::vector<std::wstring> &paths, std::size_t file, std::string &bytes);
// Creates the file empty when it is missing; an existing file keeps its bytes.
Failure createIfMissing(const std::wstring &path);

struct Replacement
{
    std::wstring path;
    std::string bytes;
};

// Every new content written beside its file and flushed before the first file is replaced; the
// files then replaced one right after the other, the earlier ones put back when a later one
// fails. A file that is read-only or open in another program is not replaced. stillWanted, when
// given, is asked under the write's lock with what the files hold then; written says whether
// the new files were put in place.
Failure replaceWhole(const std::vector<Replacement> &files,
                     const RecordPolicy::StillWanted &stillWanted, bool &written);
Failure replaceWhole(const std::vector<Replacement> &files);

// Puts right what a replaceWhole of these files left when it was stopped between replacements;
// when a step of that fails, everything is left as it was.
Failure settle(const std::vector<std::wstring> &paths);

} // namespace WinRecord
