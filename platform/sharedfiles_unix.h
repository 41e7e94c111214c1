#pragma once

#include "platform/recordpolicy.h"

#include <string>
#include <sys/types.h>

// The steps of the record policy on the machine's record folder: root's files of the folder's
// group, which the group may write and no one else may. The keeper runs with the caller's own
// account, so any file it made would be the caller's, who could then write it without the
// keeper: it never creates one. The install makes both record files and a spare for each under
// the temporary's name; a write fills the spare, keeps the record under the kept name, renames
// the spare into place, and the kept old file becomes the next spare. Every name is reached
// through the one folder descriptor, no link is followed, and a file with a second name
// elsewhere is refused. The caller holds the folder's lock for the whole run.
class SharedFiles final : public RecordPolicy::Files
{
public:
    // folder: the record folder, opened for reading; it stays the caller's.
    explicit SharedFiles(int folder, gid_t group);
    ~SharedFiles() override;

    std::size_t count() const override { return 2; }
    RecordPolicy::Failure locate(std::size_t file, bool writing, bool &exists) override;
    RecordPolicy::Failure prepareDurability() override { return {}; }
    RecordPolicy::Failure lockTemporary(std::size_t) override { return {}; }
    RecordPolicy::Failure readRecord(std::size_t file, std::string &bytes) override;
    RecordPolicy::Failure readKept(std::size_t file, std::string &bytes) override;
    RecordPolicy::Failure writeTemporary(std::size_t file, const std::string &bytes) override;
    RecordPolicy::Failure look(std::size_t file, RecordPolicy::Name name,
                               RecordPolicy::Kind &kind) override;
    RecordPolicy::Failure keptIsRecord(std::size_t file, bool &same) override;
    RecordPolicy::Failure keepOld(std::size_t file) override;
    RecordPolicy::Failure move(std::size_t file, RecordPolicy::Name from,
                               RecordPolicy::Name to) override;
    RecordPolicy::Failure remove(std::size_t file, RecordPolicy::Name name) override;
    RecordPolicy::Failure removeKept(std::size_t file) override;
    RecordPolicy::Failure release(std::size_t file, bool removeIt) override;
    RecordPolicy::Failure makeDurable() override;
    RecordPolicy::Failure notOurs(std::size_t file, RecordPolicy::Name name) override;

    // 0 when the file is one of the folder's own: root's regular file of its group that others
    // may not write; else the refusal's code.
    static long problemOf(const struct stat &info, gid_t group);

private:
    struct File
    {
        std::string base;
        int temporary = -1;
        bool keptMade = false;
    };

    std::string nameOf(std::size_t file, RecordPolicy::Name name) const;
    RecordPolicy::Failure read(std::size_t file, RecordPolicy::Name name, std::string &bytes);
    int statOf(std::size_t file, RecordPolicy::Name name, struct stat &info) const;
    // Whether both names lead to the same file; not when either is missing.
    RecordPolicy::Failure compare(std::size_t file, RecordPolicy::Name one,
                                  RecordPolicy::Name other, bool &same) const;

    int m_folder;
    gid_t m_group;
    File m_files[2];
};
