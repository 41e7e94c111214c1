#pragma once

// How the record files are replaced, written once for every system over a few steps that each
// system carries out in its own calls (RecordPolicy::Files). Plain C++ without Qt, so that the
// Win32 core builds with it under a bare MinGW compiler, a program without Qt writes the records
// with it, and a scripted Files can fail or stop each step in a unit test.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace RecordPolicy {

// The names one record file goes by while it is replaced: the file itself, the temporary that
// holds its new content, a second name for its old content; and the folder they lie in.
enum class Name { Record, Temporary, Kept, Folder };

// What lies under a name, a link not followed.
enum class Kind { Missing, File, Other };

// A name as the system's file calls take it: wide on Windows, the system's bytes elsewhere.
#ifdef _WIN32
using SystemName = std::wstring;
#else
using SystemName = std::string;
#endif

// A step that failed: the system's code or one of the system's core's own (0 when nothing
// failed), the file and the name it concerns, and that name as the player knows it, which the
// system's core gives every failure it returns. also holds what else failed while it was being
// undone.
struct Failure
{
    long code = 0;
    std::size_t file = 0;
    Name name = Name::Record;
    SystemName where;
    std::vector<Failure> also;

    explicit operator bool() const { return code != 0; }
};

// One system's steps on a set of record files, numbered from 0. Each step retries what a signal
// interrupted and reports any other failure; none is skipped.
class Files
{
public:
    virtual ~Files() = default;

    virtual std::size_t count() const = 0;
    // Finds the file, and refuses what may not be read (or, when writing, replaced); exists
    // says whether there is a file.
    virtual Failure locate(std::size_t file, bool writing, bool &exists) = 0;
    // Gets ready to make the renames durable, so that a failure there comes before them.
    virtual Failure prepareDurability() = 0;
    // Makes or reuses the temporary and holds it, locked against another game's write, until
    // release(); waits while another game holds it.
    virtual Failure lockTemporary(std::size_t file) = 0;
    // The record's bytes as they are now; a missing file reads as empty.
    virtual Failure readRecord(std::size_t file, std::string &bytes) = 0;
    // The bytes under the kept name.
    virtual Failure readKept(std::size_t file, std::string &bytes) = 0;
    // The whole new content in the locked temporary, with the file's final mode, on disk.
    virtual Failure writeTemporary(std::size_t file, const std::string &bytes) = 0;
    virtual Failure look(std::size_t file, Name name, Kind &kind) = 0;
    // Whether the kept name and the record name lead to one and the same file.
    virtual Failure keptIsRecord(std::size_t file, bool &same) = 0;
    // A second name for the record's old content, on disk.
    virtual Failure keepOld(std::size_t file) = 0;
    // Puts what lies under one name in place of the other, which it replaces.
    virtual Failure move(std::size_t file, Name from, Name to) = 0;
    // Takes away whatever lies under the name (an empty folder too); nothing there is fine.
    virtual Failure remove(std::size_t file, Name name) = 0;
    // Takes away the kept name while it still is the one keepOld made here: a game that wrote
    // after us may have made its own.
    virtual Failure removeKept(std::size_t file) = 0;
    // Lets the temporary go, removing it first unless it was put in place.
    virtual Failure release(std::size_t file, bool removeIt) = 0;
    // Makes the renames durable.
    virtual Failure makeDurable() = 0;
    // The failure to report for something under the name that is not a file of ours.
    virtual Failure notOurs(std::size_t file, Name name) = 0;
};

// Asked under the write's lock with what each file holds then; false drops the write.
using StillWanted = std::function<bool(const std::vector<std::string> &now)>;

// Gives file i the bytes newBytes[i], all of them or none. Every new content is whole and on
// disk before the first file is replaced, so the replacements follow each other directly; when
// a later one fails, the earlier ones are put back, and a stop between them is put right by
// settle(). written says whether the new files were put in place: a failure making them durable
// or clearing the helpers comes after that.
Failure replaceWhole(Files &files, const std::vector<std::string> &newBytes,
                     const StillWanted &stillWanted, bool &written);

// What the file holds for the game, read without changing anything or waiting: the record as it
// is, or, while a write that was stopped before it finished waits for settle(), the old content
// that settle() puts back; so no reader ever gets one file of a new pair beside the other of
// the old one. exists says whether the record is there at all.
Failure committed(Files &files, std::size_t file, std::string &bytes, bool &exists);

// Finishes what a replaceWhole of these files left when it was stopped in the middle: the files
// are then all old or all new again. A kept old file goes only once the files are known to be
// whole; when any step fails, everything is left as it is for the next time. Costs a look at
// each kept name when no write was stopped; waits for a write under way.
Failure settle(Files &files);

} // namespace RecordPolicy
