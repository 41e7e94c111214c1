#include "platform/recordcore_win.h"

#include "platform/systemreason_win.h"

#include <algorithm>
#include <utility>

#include <windows.h>

namespace {

using WinRecord::Failure;

Failure failure(DWORD code, const std::wstring &path)
{
    Failure result;
    result.code = code;
    result.path = path;
    return result;
}

Failure lastError(const std::wstring &path)
{
    return failure(GetLastError(), path);
}

// Closes the handle on every way out.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) { }
    Handle(Handle &&other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE))
    { }
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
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

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

enum class Kind { Missing, File, Folder, Other };

// What a name leads to, a link followed, without reading or writing anything of it.
Failure inspect(const std::wstring &path, Kind &kind)
{
    Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isOpen()) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND)
            return failure(code, path);
        kind = Kind::Missing;
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info;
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
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

// One file, whatever name it goes by: the volume and the file's index on it.
bool sameFile(const std::wstring &one, const std::wstring &other)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    const auto identify = [](const std::wstring &path, BY_HANDLE_FILE_INFORMATION &info) {
        Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
        return handle.isOpen() && GetFileInformationByHandle(handle.get(), &info);
    };
    return identify(one, a) && identify(other, b)
            && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
            && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool isThere(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes away whatever lies under one of our own helper names: nothing of the record is in it,
// and left there it would stop every write. A folder with something in it is left, and named.
Failure clearHelperName(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    const bool removed = attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryW(path.c_str())
                                                               : DeleteFileW(path.c_str());
    if (!removed && GetLastError() != ERROR_FILE_NOT_FOUND)
        return lastError(path);
    return {};
}

// The one temporary file beside a record file, held while it is written and until it is in
// place: opened for no one else to write, so a second game ending at the same moment waits for
// the first. A leftover that is no file is taken away first.
Failure lockTemporary(const std::wstring &path, const std::wstring &record, Handle &handle,
                      DWORD extraFlags = 0)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        if (Failure failed = clearHelperName(path))
            return failed;
    }
    for (int attempt = 0;; ++attempt) {
        handle = Handle(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | extraFlags,
                                    nullptr));
        if (handle.isOpen())
            break;
        // Another game writes the record: it is done within moments.
        if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == 1500)
            return lastError(record);
        Sleep(20);
    }
    if (GetFileType(handle.get()) != FILE_TYPE_DISK)
        return failure(WinRecord::notRegular, path);
    return {};
}

struct Target
{
    std::wstring shown; // the file as the player knows it
    std::wstring file; // the file itself: a link's target
    std::wstring temporary;
    std::wstring kept;
    bool existed = false;
    Handle written;
    bool inPlace = false;
    bool keptMade = false;
};

// The file a link leads to, or the name itself.
std::wstring finalName(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle handle(CreateFileW(path.c_str(), 0, shareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.isOpen())
        return path;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle.get(), name.data(), DWORD(name.size()), 0);
    if (length >= name.size()) {
        name.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle.get(), name.data(), DWORD(name.size()), 0);
    }
    if (length == 0 || length >= name.size())
        return path;
    name.resize(length);
    return name;
}

Target namesOf(const std::wstring &path)
{
    Target target;
    target.shown = path;
    target.file = finalName(path);
    target.temporary = target.file + L".new";
    target.kept = target.file + L".old";
    return target;
}

Failure resolve(const std::wstring &path, Target &target)
{
    bool exists = false;
    if (Failure failed = existsAsFile(path, exists))
        return failed;
    target = namesOf(path);
    target.existed = exists;
    if (exists) {
        // Replacing needs only the folder's permission, so a file made read-only would
        // otherwise be replaced behind its owner's back.
        const DWORD attributes = GetFileAttributesW(target.file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return failure(ERROR_ACCESS_DENIED, path);
        // Opening the old file for writing asks the system itself: a file open in another
        // program, or one the user may not write, must not be replaced either.
        Handle old(CreateFileW(target.file.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old.isOpen())
            return lastError(path);
    }
    return {};
}

Failure writeTemporary(Target &target, const std::string &bytes)
{
    const HANDLE handle = target.written.get();
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)
        || !writeAll(handle, bytes) || !FlushFileBuffers(handle))
        return lastError(target.shown);
    return {};
}

// A second name for the old file, to put it back should a later file fail or the program be
// stopped before the last one is in place; a copy where the disk has no hard links.
Failure keepOld(Target &target)
{
    if (Failure failed = clearHelperName(target.kept))
        return failed;
    if (!CreateHardLinkW(target.kept.c_str(), target.file.c_str(), nullptr)) {
        const DWORD code = GetLastError();
        if (code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED)
            return failure(code, target.shown);
        if (!CopyFileW(target.file.c_str(), target.kept.c_str(), TRUE))
            return lastError(target.kept);
    }
    target.keptMade = true;
    return {};
}

constexpr DWORD moveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

DWORD undo(const Target &target)
{
    const bool done = target.existed
            ? MoveFileExW(target.kept.c_str(), target.file.c_str(), moveFlags)
            : DeleteFileW(target.file.c_str());
    return done ? 0 : GetLastError();
}

void removeHelpers(std::vector<Target> &targets)
{
    for (Target &target : targets) {
        const bool remove = target.written.isOpen() && !target.inPlace;
        target.written.close();
        if (remove)
            DeleteFileW(target.temporary.c_str());
        if (target.keptMade)
            DeleteFileW(target.kept.c_str());
        target.keptMade = false;
    }
}

// As on other systems: while the last file still is its kept old file, the write never finished
// and the files before it go back; either way the kept names go.
Failure settleLocked(const std::vector<Target> &targets)
{
    if (targets.size() < 2)
        return {};
    bool all = true;
    bool any = false;
    for (const Target &target : targets) {
        const DWORD attributes = GetFileAttributesW(target.kept.c_str());
        const bool there = attributes != INVALID_FILE_ATTRIBUTES;
        all = all && there && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        any = any || there;
    }
    if (!any)
        return {};
    const Target &last = targets.back();
    if (all && sameFile(last.kept, last.file)) {
        for (std::size_t i = 0; i + 1 < targets.size(); ++i) {
            if (!MoveFileExW(targets[i].kept.c_str(), targets[i].file.c_str(), moveFlags))
                return lastError(targets[i].shown);
        }
    }
    for (const Target &target : targets) {
        if (Failure failed = clearHelperName(target.kept))
            return failed;
    }
    return {};
}

} // namespace

namespace WinRecord {

std::wstring reason(unsigned long code)
{
    if (code == isFolder)
        return PlatformTexts::isFolderWide;
    if (code == notRegular)
        return PlatformTexts::notRegularFileWide;
    return systemReason(code);
}

Failure readAll(const std::wstring &path, std::string &bytes)
{
    bool exists = false;
    if (Failure failed = existsAsFile(path, exists))
        return failed;
    if (!exists)
        return failure(ERROR_FILE_NOT_FOUND, path);
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return lastError(path);
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(notRegular, path);
    bytes.clear();
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr))
            return lastError(path);
        if (got == 0)
            return {};
        bytes.append(chunk, got);
    }
}

Failure createIfMissing(const std::wstring &path)
{
    bool exists = false;
    if (Failure failed = existsAsFile(path, exists))
        return failed;
    Handle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, shareAll, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return lastError(path);
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(notRegular, path);
    return {};
}

Failure replaceWhole(const std::vector<Replacement> &files)
{
    std::vector<Target> targets(files.size());
    Failure failed;
    for (std::size_t i = 0; i < files.size() && !failed; ++i)
        failed = resolve(files[i].path, targets[i]);
    for (std::size_t i = 0; i < files.size() && !failed; ++i)
        failed = lockTemporary(targets[i].temporary, targets[i].shown, targets[i].written);
    if (!failed)
        failed = settleLocked(targets);
    for (std::size_t i = 0; i < files.size() && !failed; ++i)
        failed = writeTemporary(targets[i], files[i].bytes);
    for (std::size_t i = 0; targets.size() > 1 && i < targets.size() && !failed; ++i) {
        if (targets[i].existed)
            failed = keepOld(targets[i]);
    }
    if (failed) {
        removeHelpers(targets);
        return failed;
    }

    // Nothing but the renames from here to the last file in place.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Target &target = targets[i];
        if (MoveFileExW(target.temporary.c_str(), target.file.c_str(), moveFlags)) {
            target.inPlace = true;
            continue;
        }
        failed = lastError(target.shown);
        for (std::size_t j = i; j-- > 0;) {
            if (const DWORD undoError = undo(targets[j]))
                failed.detail += targets[j].shown + L": " + reason(undoError) + L"\n";
            else
                targets[j].keptMade = false;
        }
        removeHelpers(targets);
        return failed;
    }
    removeHelpers(targets);
    return {};
}

Failure settle(const std::vector<std::wstring> &paths)
{
    std::vector<Target> targets;
    bool pending = false;
    for (const std::wstring &path : paths) {
        targets.push_back(namesOf(path));
        pending = pending || isThere(targets.back().kept);
    }
    if (targets.size() < 2 || !pending)
        return {};
    Failure failed;
    // Held only to wait for a write under way; they go when they are closed.
    for (std::size_t i = 0; i < targets.size() && !failed; ++i)
        failed = lockTemporary(targets[i].temporary, targets[i].shown, targets[i].written,
                               FILE_FLAG_DELETE_ON_CLOSE);
    if (!failed)
        failed = settleLocked(targets);
    for (Target &target : targets)
        target.written.close();
    return failed;
}

} // namespace WinRecord
