/*
 * Reads, creates and replaces the record files through Windows calls, and reports each failure as
 * a code with the path it concerns. The free functions at the end are the entry points: plain
 * reading and creating work on one path directly, while replacing, settling and reading the
 * committed content build a WinFiles over the paths and hand it to RecordPolicy, which decides the
 * steps. WinFiles carries out those steps by file number and name, keeping for each file the
 * link's target, the open temporary that serves as the lock, and the identity of the old copy it
 * made. Failures inside it carry just a number and a name, and told() turns them into paths on the
 * way out.
 */
#include "platform/recordcore_win.h"

#include "platform/recordpolicy.h"
#include "platform/systemreason_win.h"

#include <algorithm>
#include <utility>

#include <windows.h>

namespace {

using WinRecord::Failure;
using RecordPolicy::Name;

// Two overloads, because Windows codes come as DWORD and our own, such as notRegular, as long;
// both end up in the same signed field.
Failure failure(DWORD code, const std::wstring &path)
{
    Failure result;
    result.code = static_cast<long>(code);
    result.where = path;
    return result;
}

Failure failure(long code, const std::wstring &path)
{
    Failure result;
    result.code = code;
    result.where = path;
    return result;
}

// Reads the thread's last error at once, so call it directly after the failed call: a return of it
// is evaluated before any local Handle closes and could change the code.
Failure lastError(const std::wstring &path)
{
    return failure(GetLastError(), path);
}

// Covers both a missing name and a missing folder on the way to it. inspect is stricter and does
// not use this.
bool isMissing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Closes the handle on every way out.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) { }
    // The source is left with INVALID_HANDLE_VALUE, so exactly one of the two closes the handle.
    // Declaring the moves also rules out copying.
    Handle(Handle &&other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE))
    { }
    Handle &operator=(Handle &&other) noexcept
    {
        // Without this check a self-assignment would close the handle and then keep nothing.
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so that value stands for
    // "nothing open" throughout.
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (isOpen())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Lets others read, write, rename or delete the file while we have it open, so our short looks and
// reads get in nobody's way. The temporary is deliberately opened without it.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

enum class Kind { Missing, File, Folder, Other };

// What a name leads to, a link followed, without reading or writing anything of it.
Failure inspect(const std::wstring &path, Kind &kind)
{
    // Access 0 asks for attributes alone, so a file we may not read can still be inspected. Backup
    // semantics is what lets CreateFileW open a folder.
    Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isOpen()) {
        const DWORD code = GetLastError();
        // Only the name itself being absent counts as missing. When a folder on the way is absent
        // the code is ERROR_PATH_NOT_FOUND, which is returned as a failure, so createIfMissing
        // reports it too.
        if (code != ERROR_FILE_NOT_FOUND)
            return failure(code, path);
        kind = Kind::Missing;
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info;
    // Asked first, because a pipe or a console has no file attributes to query.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK)
        kind = Kind::Other;
    else if (!GetFileInformationByHandle(handle.get(), &info))
        return lastError(path);
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        kind = Kind::Folder;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        kind = Kind::Other;
    else
        kind = Kind::File;
    return {};
}

Failure typeFailure(Kind kind, const std::wstring &path)
{
    return failure(kind == Kind::Folder ? WinRecord::isFolder : WinRecord::notRegular, path);
}

// Whether the name leads to a file; anything else there fails before it is opened.
Failure existsAsFile(const std::wstring &path, bool &exists)
{
    // A missing name is no failure here: exists becomes false and the caller decides. On a failure
    // exists is left as it was.
    Kind kind = Kind::Missing;
    if (Failure failed = inspect(path, kind))
        return failed;
    if (kind != Kind::Missing && kind != Kind::File)
        return typeFailure(kind, path);
    exists = kind == Kind::File;
    return {};
}

bool writeAll(HANDLE handle, const std::string &bytes)
{
    std::size_t done = 0;
    // One WriteFile may take fewer bytes than offered, so the loop goes on from what was really
    // written. Chunks of at most 1 MiB also keep the size within a DWORD: 2.5 MiB goes out as
    // 1048576, 1048576 and 524288 bytes. Empty bytes write nothing and succeed.
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

// A file's identity, whatever name it goes by: the volume and the file's index on it. Links are
// not followed.
struct Identity
{
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;

    bool operator==(const Identity &) const = default;
};

// Returns 0 on success and the Windows code otherwise, so callers can test the result directly.
// Opening the reparse point itself gives a link's own identity, not its target's.
DWORD identify(const std::wstring &path, Identity &identity)
{
    Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle.isOpen() || !GetFileInformationByHandle(handle.get(), &info))
        return GetLastError();
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return 0;
}

// The file a link leads to, or the name itself.
std::wstring finalName(const std::wstring &path)
{
    // An ordinary file keeps the path as given; only a reparse point, such as a symbolic link, is
    // resolved. Whenever resolving fails, the name itself is returned too.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isOpen())
        return path;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle.get(), name.data(), DWORD(name.size()), 0);
    // When the buffer is too small, the call returns the size needed with the final null; when it
    // fits, the length without it. With MAX_PATH at 260, a name of 300 characters first returns
    // 301, the buffer grows to 302, and the second call returns 300, which resize then cuts to.
    if (length >= name.size()) {
        name.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle.get(), name.data(), DWORD(name.size()), 0);
    }
    if (length == 0 || length >= name.size())
        return path;
    name.resize(length);
    return name;
}

// Replaces whatever bytes held. On a failure, bytes may hold the part read so far, so callers must
// go by the result.
bool readFrom(HANDLE handle, std::string &bytes)
{
    bytes.clear();
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr))
            return false;
        // A successful read of zero bytes is how ReadFile tells the end of a file.
        if (got == 0)
            return true;
        bytes.append(chunk, got);
    }
}

// Replacing lets the temporary go over an existing record in one rename, and write-through makes
// the call return only once the move is on the disk. Copying between volumes is not allowed, and
// not needed, since the helper names lie beside the record.
constexpr DWORD moveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// One record file: the file itself (a link's target) and our helper names beside it.
struct Place
{
    std::wstring shown; // the file as the player knows it
    std::wstring file;
    Handle temporary; // held for no one else to write
    // Set once this object has made the old copy itself and noted its identity in kept; removeKept
    // touches nothing without it.
    bool keptMade = false;
    Identity kept;
};

class WinFiles final : public RecordPolicy::Files
{
public:
    explicit WinFiles(const std::vector<std::wstring> &paths) : m_places(paths.size())
    {
        // Until locate has followed a link, file is the same as shown, so the helper names would
        // lie beside the link and not beside its target.
        for (std::size_t i = 0; i < paths.size(); ++i) {
            m_places[i].shown = paths[i];
            m_places[i].file = paths[i];
        }
    }

    std::size_t count() const override { return m_places.size(); }

    // Builds on the link's target, so that renames stay within the target's folder. For a record
    // D:\data\rec.txt the temporary is D:\data\rec.txt.new, the old copy D:\data\rec.txt.old and
    // the folder D:\data.
    std::wstring pathOf(std::size_t file, Name name) const
    {
        const Place &place = m_places[file];
        switch (name) {
        case Name::Temporary:
            return place.file + L".new";
        case Name::Kept:
            return place.file + L".old";
        case Name::Folder:
            return place.file.substr(0, place.file.find_last_of(L'\\'));
        case Name::Record:
            break;
        }
        return place.file;
    }

    // The failure as the player is told it: the record by the name the player knows it by.
    Failure told(Failure failed) const
    {
        const auto named = [&](const Failure &one) {
            return one.name == Name::Record ? m_places[one.file].shown : pathOf(one.file, one.name);
        };
        // A path already filled in is kept; the failures made by ours() leave it empty. The things
        // that failed while undoing are named the same way.
        if (failed && failed.where.empty())
            failed.where = named(failed);
        for (Failure &also : failed.also) {
            if (also.where.empty())
                also.where = named(also);
        }
        return failed;
    }

    RecordPolicy::Failure locate(std::size_t file, bool writing, bool &exists) override
    {
        Place &place = m_places[file];
        // Only the code is taken over: the path is dropped and replaced by file number and name,
        // which told() turns back into the shown path.
        if (Failure failed = existsAsFile(place.shown, exists))
            return ours(file, Name::Record, failed.code);
        // Done for reading as well as writing, since readRecord and pathOf both start from the
        // resolved name.
        place.file = finalName(place.shown);
        if (!exists || !writing)
            return {};
        // Replacing needs only the folder's permission, so a file made read-only would
        // otherwise be replaced behind its owner's back.
        const DWORD attributes = GetFileAttributesW(place.file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return ours(file, Name::Record, ERROR_ACCESS_DENIED);
        // Opening the old file for writing asks the system itself: a file open in another
        // program, or one the user may not write, must not be replaced either.
        Handle old(CreateFileW(place.file.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old.isOpen())
            return ours(file, Name::Record, GetLastError());
        return {};
    }

    // Each rename is written through to the disk on its own.
    RecordPolicy::Failure prepareDurability() override { return {}; }
    // Nothing is left to do at this point, as writeTemporary has flushed the bytes before they are
    // moved.
    RecordPolicy::Failure makeDurable() override { return {}; }

    // The one temporary beside a record file, opened for no one else to write, so that a second
    // game ending at the same moment waits for the first. A leftover that is no file is taken
    // away first.
    RecordPolicy::Failure lockTemporary(std::size_t file) override
    {
        Place &place = m_places[file];
        const std::wstring path = pathOf(file, Name::Temporary);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // The attributes are those of the name itself, so a link is caught here and removed, where
        // opening it would write through to its target.
        if (attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            if (RecordPolicy::Failure failed = remove(file, Name::Temporary))
                return failed;
        }
        // Attempts 0 to 1500 with 20 ms between them wait about 30 seconds for another holder. Any
        // code other than a sharing violation ends the wait at once.
        for (int attempt = 0;; ++attempt) {
            // Sharing only deletion makes a second open for writing fail, which is the lock, yet
            // still lets the file be renamed while we hold it. DELETE access is what release needs
            // to mark the file. OPEN_ALWAYS keeps a leftover's bytes, which writeTemporary cuts
            // off.
            place.temporary = Handle(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                                                 FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
            if (place.temporary.isOpen())
                break;
            // Another game writes the record: it is done within moments.
            const DWORD code = GetLastError();
            if (code != ERROR_SHARING_VIOLATION || attempt == 1500)
                return ours(file, Name::Record, code);
            Sleep(20);
        }
        if (GetFileType(place.temporary.get()) != FILE_TYPE_DISK)
            return ours(file, Name::Temporary, WinRecord::notRegular);
        return {};
    }

    RecordPolicy::Failure readRecord(std::size_t file, std::string &bytes) override
    {
        bytes.clear();
        Handle opened(CreateFileW(m_places[file].file.c_str(), GENERIC_READ, shareAll, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // A missing record reads as empty bytes without a failure, so a first write has something
        // to compare with; readKept, by contrast, fails when its file is missing.
        if (!opened.isOpen()) {
            const DWORD code = GetLastError();
            return isMissing(code) ? RecordPolicy::Failure() : ours(file, Name::Record, code);
        }
        if (GetFileType(opened.get()) != FILE_TYPE_DISK)
            return ours(file, Name::Record, WinRecord::notRegular);
        if (!readFrom(opened.get(), bytes))
            return ours(file, Name::Record, GetLastError());
        return {};
    }

    RecordPolicy::Failure readKept(std::size_t file, std::string &bytes) override
    {
        bytes.clear();
        const std::wstring kept = pathOf(file, Name::Kept);
        Handle opened(CreateFileW(kept.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!opened.isOpen())
            return ours(file, Name::Kept, GetLastError());
        if (GetFileType(opened.get()) != FILE_TYPE_DISK)
            return ours(file, Name::Kept, WinRecord::notRegular);
        if (!readFrom(opened.get(), bytes))
            return ours(file, Name::Kept, GetLastError());
        return {};
    }

    RecordPolicy::Failure writeTemporary(std::size_t file, const std::string &bytes) override
    {
        const HANDLE handle = m_places[file].temporary.get();
        LARGE_INTEGER start{};
        // The order matters: rewind, cut to nothing, write, flush. Without the cut, a leftover of
        // 10 bytes overwritten with the 4 bytes of "12\r\n" would keep its last 6. The flush puts
        // the content on the disk before a rename can make it the record. A failure is told under
        // the record's name.
        if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)
            || !writeAll(handle, bytes) || !FlushFileBuffers(handle))
            return ours(file, Name::Record, GetLastError());
        return {};
    }

    RecordPolicy::Failure look(std::size_t file, Name name, RecordPolicy::Kind &kind) override
    {
        // Looks at the name itself without following it, so a link counts as Other even when it
        // leads to a plain file. Either kind of missing is a result, not a failure.
        const DWORD attributes = GetFileAttributesW(pathOf(file, name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            if (!isMissing(code))
                return ours(file, name, code);
            kind = RecordPolicy::Kind::Missing;
            return {};
        }
        constexpr DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
                | FILE_ATTRIBUTE_DEVICE;
        kind = attributes & notPlain ? RecordPolicy::Kind::Other : RecordPolicy::Kind::File;
        return {};
    }

    // Two hard links to one file have the same identity, so this is true after keepOld has linked
    // and until another file is moved over the record. An old copy made by CopyFileW is a file of
    // its own and gives false. If either name is missing, the answer is false without a failure.
    RecordPolicy::Failure keptIsRecord(std::size_t file, bool &same) override
    {
        same = false;
        Identity kept, record;
        if (const DWORD code = identify(pathOf(file, Name::Kept), kept))
            return isMissing(code) ? RecordPolicy::Failure() : ours(file, Name::Kept, code);
        if (const DWORD code = identify(pathOf(file, Name::Record), record))
            return isMissing(code) ? RecordPolicy::Failure() : ours(file, Name::Record, code);
        same = kept == record;
        return {};
    }

    // A hard link keeps the very file; a disk without hard links gets a copy.
    RecordPolicy::Failure keepOld(std::size_t file) override
    {
        Place &place = m_places[file];
        const std::wstring kept = pathOf(file, Name::Kept);
        // The name must be free first: CreateHardLinkW fails on an existing name, and so does
        // CopyFileW with TRUE as its last argument.
        if (RecordPolicy::Failure failed = remove(file, Name::Kept))
            return failed;
        if (!CreateHardLinkW(kept.c_str(), place.file.c_str(), nullptr)) {
            const DWORD code = GetLastError();
            // Only these two codes mean that the disk has no hard links. Others, such as a denied
            // access, are reported and not hidden behind a copy.
            if (code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED)
                return ours(file, Name::Record, code);
            if (!CopyFileW(place.file.c_str(), kept.c_str(), TRUE))
                return ours(file, Name::Kept, GetLastError());
        }
        // Noted so that removeKept can later tell our old copy from a file that has since been put
        // under the same name.
        if (const DWORD code = identify(kept, place.kept))
            return ours(file, Name::Kept, code);
        place.keptMade = true;
        return {};
    }

    RecordPolicy::Failure move(std::size_t file, Name from, Name to) override
    {
        // The failure is told under the name moved to, not the one moved from. An open temporary
        // moves along with its handle, which then refers to the file under its new name.
        if (!MoveFileExW(pathOf(file, from).c_str(), pathOf(file, to).c_str(), moveFlags))
            return ours(file, to, GetLastError());
        return {};
    }

    // A folder with something in it is left, and named.
    RecordPolicy::Failure remove(std::size_t file, Name name) override
    {
        // A name that is already gone counts as removed. A link is taken away itself, and its
        // target stays.
        const std::wstring path = pathOf(file, name);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            return isMissing(code) ? RecordPolicy::Failure() : ours(file, name, code);
        }
        const bool removed = attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(path.c_str())
                                                                   : DeleteFileW(path.c_str());
        // The file may vanish between the look and the deletion; that too is success.
        if (!removed && !isMissing(GetLastError()))
            return ours(file, name, GetLastError());
        return {};
    }

    // Deletes the old copy only if this object made it and the name still leads to that very file.
    // Otherwise it is left alone without a failure. The flag is cleared first, so a second call
    // does nothing.
    RecordPolicy::Failure removeKept(std::size_t file) override
    {
        Place &place = m_places[file];
        if (!place.keptMade)
            return {};
        place.keptMade = false;
        const std::wstring kept = pathOf(file, Name::Kept);
        Identity now;
        if (const DWORD code = identify(kept, now))
            return isMissing(code) ? RecordPolicy::Failure() : ours(file, Name::Kept, code);
        if (!(now == place.kept))
            return {};
        if (!DeleteFileW(kept.c_str()) && !isMissing(GetLastError()))
            return ours(file, Name::Kept, GetLastError());
        return {};
    }

    // Ends the lock taken by lockTemporary, with or without deleting the file. The handle follows
    // the file through a rename, so removeIt must be false once the temporary has become the
    // record, or the record itself would go.
    RecordPolicy::Failure release(std::size_t file, bool removeIt) override
    {
        Place &place = m_places[file];
        if (!removeIt) {
            place.temporary.close();
            return {};
        }
        // Marked on our own handle, so that it is our file that goes when it is closed, never one
        // that another game made under the name in between.
        FILE_DISPOSITION_INFO disposition{TRUE};
        const bool marked = SetFileInformationByHandle(place.temporary.get(), FileDispositionInfo,
                                                       &disposition, sizeof disposition);
        place.temporary.close();
        // Deleting by name is the fallback for when marking the handle failed, and comes after the
        // close.
        if (!marked && !DeleteFileW(pathOf(file, Name::Temporary).c_str())
            && !isMissing(GetLastError()))
            return ours(file, Name::Temporary, GetLastError());
        return {};
    }

    // Never returns success: it builds the failure for something that stands under one of our
    // names. If it has gone in the meantime, the system's own code is given.
    RecordPolicy::Failure notOurs(std::size_t file, Name name) override
    {
        const DWORD attributes = GetFileAttributesW(pathOf(file, name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return ours(file, name, GetLastError());
        return ours(file, name,
                    attributes & FILE_ATTRIBUTE_DIRECTORY ? WinRecord::isFolder
                                                          : WinRecord::notRegular);
    }

private:
    // The path stays empty on purpose, as the sign for told() to fill it in from the file number
    // and name.
    static RecordPolicy::Failure ours(std::size_t file, Name name, DWORD code)
    {
        return ours(file, name, static_cast<long>(code));
    }
    static RecordPolicy::Failure ours(std::size_t file, Name name, long code)
    {
        RecordPolicy::Failure failed;
        failed.code = code;
        failed.file = file;
        failed.name = name;
        return failed;
    }

    std::vector<Place> m_places;
};

} // namespace

namespace WinRecord {

std::wstring reason(long code)
{
    // Our own codes are tested first; any other is taken as a Windows error code and put in the
    // system's words.
    if (code == isFolder)
        return PlatformTexts::isFolderWide;
    if (code == notRegular)
        return PlatformTexts::notRegularFileWide;
    return systemReason(static_cast<unsigned long>(code));
}

Failure readAll(const std::wstring &path, std::string &bytes)
{
    bool exists = false;
    if (Failure failed = existsAsFile(path, exists))
        return failed;
    // Here a missing file is a failure, unlike in existsAsFile and readRecord.
    if (!exists)
        return failure(ERROR_FILE_NOT_FOUND, path);
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return lastError(path);
    // Checked again on the open handle, since the name may lead to something else by now than when
    // existsAsFile looked.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(notRegular, path);
    if (!readFrom(file.get(), bytes))
        return lastError(path);
    return {};
}

Failure createIfMissing(const std::wstring &path)
{
    bool exists = false;
    if (Failure failed = existsAsFile(path, exists))
        return failed;
    // OPEN_ALWAYS creates an empty file or opens the existing one without cutting it, and nothing
    // is written before the handle closes.
    Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, shareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return lastError(path);
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(notRegular, path);
    return {};
}

Failure replaceWhole(const std::vector<Replacement> &files, const RecordPolicy::StillWanted &stillWanted,
                     bool &written)
{
    std::vector<std::wstring> paths;
    std::vector<std::string> bytes;
    // The two lists run in step: the file number the policy uses is the index into both, so their
    // order must stay that of files.
    for (const Replacement &file : files) {
        paths.push_back(file.path);
        bytes.push_back(file.bytes);
    }
    // Owns the open temporaries, so they are closed when this returns, whatever the policy's
    // result.
    WinFiles winFiles(paths);
    return winFiles.told(RecordPolicy::replaceWhole(winFiles, bytes, stillWanted, written));
}

// For callers with no condition to check: an empty stillWanted is passed, and the written flag is
// dropped.
Failure replaceWhole(const std::vector<Replacement> &files)
{
    bool written = false;
    return replaceWhole(files, {}, written);
}

// All paths of the set are needed, not just the one wanted, because the policy judges the files
// together. file is an index into paths and must be within it.
Failure readCommitted(const std::vector<std::wstring> &paths, std::size_t file, std::string &bytes)
{
    WinFiles files(paths);
    bool exists = false;
    if (Failure failed = RecordPolicy::committed(files, file, bytes, exists))
        return files.told(std::move(failed));
    // The policy reports a missing file through exists, not as a failure; it is turned into one
    // here, as in readAll.
    if (!exists)
        return failure(static_cast<long>(ERROR_FILE_NOT_FOUND), paths[file]);
    return {};
}

Failure settle(const std::vector<std::wstring> &paths)
{
    WinFiles files(paths);
    return files.told(RecordPolicy::settle(files));
}

} // namespace WinRecord
