#include "platform/recordpolicy.h"

#include <utility>

namespace RecordPolicy {

namespace {

// What this write holds of one file.
struct Held
{
    bool existed = false;
    bool locked = false;
    bool inPlace = false; // renamed: its temporary's name may already be another game's
    bool kept = false; // a kept old name of ours is there
};

void add(Failure &first, Failure next)
{
    if (!next)
        return;
    if (!first)
        first = std::move(next);
    else
        first.also.push_back(std::move(next));
}

// The kept names go first, while the temporaries still keep every other writer out.
Failure releaseAll(Files &files, std::vector<Held> &held)
{
    Failure failed;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].kept)
            add(failed, files.removeKept(i));
        held[i].kept = false;
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].locked)
            add(failed, files.release(i, !held[i].inPlace));
        held[i].locked = false;
    }
    return failed;
}

Failure lockAll(Files &files, std::vector<Held> &held)
{
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (Failure failed = files.lockTemporary(i))
            return failed;
        held[i].locked = true;
    }
    return {};
}

// What a write that was stopped before it ended left: every file has its kept old name until the
// last file is in place. While the last file still is its kept old file, the write never
// finished, and the files replaced before it go back; once it is new, the write did finish.
// Something else under the last kept name hides which it was while the files before it keep
// their backups.
Failure judgeStopped(Files &files, const std::vector<Kind> &kept, bool &unfinished)
{
    unfinished = false;
    const std::size_t last = kept.size() - 1;
    if (kept[last] == Kind::Other) {
        for (std::size_t i = 0; i < last; ++i) {
            if (kept[i] == Kind::File)
                return files.notOurs(last, Name::Kept);
        }
    }
    if (kept[last] == Kind::File)
        return files.keptIsRecord(last, unfinished);
    return {};
}

// What each kept name holds; any says whether there is one at all.
Failure lookAtKept(Files &files, std::vector<Kind> &kept, bool &any)
{
    any = false;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (Failure failed = files.look(i, Name::Kept, kept[i]))
            return failed;
        any = any || kept[i] != Kind::Missing;
    }
    return {};
}

// Puts a stopped write right (judgeStopped). Only then, the files whole, do the kept names go.
// The caller holds the temporaries' locks.
Failure settleLocked(Files &files)
{
    const std::size_t count = files.count();
    if (count < 2)
        return {};
    std::vector<Kind> kept(count, Kind::Missing);
    bool any = false;
    if (Failure failed = lookAtKept(files, kept, any))
        return failed;
    if (!any)
        return {};
    bool unfinished = false;
    if (Failure failed = judgeStopped(files, kept, unfinished))
        return failed;
    if (unfinished) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (kept[i] != Kind::File)
                continue;
            if (Failure failed = files.move(i, Name::Kept, Name::Record))
                return failed;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (Failure failed = files.remove(i, Name::Kept))
            return failed;
    }
    return {};
}

// Everything up to the first rename; a failure leaves the old files as they were.
Failure prepare(Files &files, const std::vector<std::string> &newBytes,
                const StillWanted &stillWanted, std::vector<Held> &held, bool &wanted)
{
    const std::size_t count = held.size();
    if (Failure failed = lockAll(files, held))
        return failed;
    if (Failure failed = settleLocked(files))
        return failed;
    if (stillWanted) {
        std::vector<std::string> now(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (Failure failed = files.readRecord(i, now[i]))
                return failed;
        }
        wanted = stillWanted(now);
        if (!wanted)
            return {};
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (Failure failed = files.writeTemporary(i, newBytes[i]))
            return failed;
    }
    // One file alone needs no way back.
    if (count < 2)
        return {};
    for (std::size_t i = 0; i < count; ++i) {
        if (!held[i].existed)
            continue;
        if (Failure failed = files.keepOld(i))
            return failed;
        held[i].kept = true;
    }
    return {};
}

} // namespace

Failure replaceWhole(Files &files, const std::vector<std::string> &newBytes,
                     const StillWanted &stillWanted, bool &written)
{
    written = false;
    const std::size_t count = files.count();
    std::vector<Held> held(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (Failure failed = files.locate(i, true, held[i].existed))
            return failed;
    }
    if (Failure failed = files.prepareDurability())
        return failed;

    bool wanted = true;
    Failure failed;
    try {
        failed = prepare(files, newBytes, stillWanted, held, wanted);
    } catch (...) {
        releaseAll(files, held);
        throw;
    }
    if (failed || !wanted) {
        add(failed, releaseAll(files, held));
        return failed;
    }

    // Nothing but the renames from here to the last file in place.
    for (std::size_t i = 0; i < count; ++i) {
        failed = files.move(i, Name::Temporary, Name::Record);
        if (!failed) {
            held[i].inPlace = true;
            continue;
        }
        bool undone = true;
        for (std::size_t j = i; j-- > 0;) {
            Failure undoFailed = held[j].existed ? files.move(j, Name::Kept, Name::Record)
                                                 : files.remove(j, Name::Record);
            if (undoFailed) {
                undone = false;
                failed.also.push_back(std::move(undoFailed));
            } else {
                held[j].kept = false;
            }
        }
        // A file not put back still has its old content under the kept name only: the next
        // start puts the pair together from there.
        if (!undone) {
            for (Held &file : held)
                file.kept = false;
        }
        add(failed, releaseAll(files, held));
        return failed;
    }
    written = true;

    // The new files are in place; what fails after this still raises, the new pair in place.
    failed = files.makeDurable();
    add(failed, releaseAll(files, held));
    return failed;
}

Failure committed(Files &files, std::size_t file, std::string &bytes, bool &exists)
{
    bytes.clear();
    if (Failure failed = files.locate(file, false, exists))
        return failed;
    const std::size_t count = files.count();
    std::vector<Kind> kept(count, Kind::Missing);
    bool any = false;
    bool unfinished = false;
    // A pair that cannot be judged (another file that may not be read, a look that fails) is
    // shown as it is, as settle() leaves it.
    bool judged = count >= 2;
    for (std::size_t i = 0; judged && i < count; ++i) {
        bool also = false;
        judged = i == file || !files.locate(i, false, also);
    }
    judged = judged && !lookAtKept(files, kept, any) && any
            && !judgeStopped(files, kept, unfinished);
    if (judged && unfinished && kept[file] == Kind::File)
        return files.readKept(file, bytes);
    return files.readRecord(file, bytes);
}

Failure settle(Files &files)
{
    const std::size_t count = files.count();
    if (count < 2)
        return {};
    std::vector<Held> held(count);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (Failure failed = files.locate(i, false, held[i].existed))
            return failed;
        Kind kept = Kind::Missing;
        if (Failure failed = files.look(i, Name::Kept, kept))
            return failed;
        any = any || kept != Kind::Missing;
    }
    if (!any)
        return {};
    Failure failed = lockAll(files, held);
    if (!failed)
        failed = settleLocked(files);
    add(failed, releaseAll(files, held));
    return failed;
}

} // namespace RecordPolicy
