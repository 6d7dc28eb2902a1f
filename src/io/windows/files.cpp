// The record-file store on Windows: handles opened to share with every other opener,
// new contents that replace the file by MoveFileExW once the game's own handle on it
// is closed (the update's lock, a named mutex, is in windows/sharing.cpp). The new
// contents are a temporary beside the file, marked for deletion until the replace, so
// that a program ended midway leaves no temporary behind.
#include <cstring>
#include <cwchar>

#include "io/system.hpp"
#include "io/windows/store.hpp"
#include "io/windows/write_all.hpp"

namespace {

// Programs that only look at a file (virus scanners, indexers) can hold it for a moment
// and make the replace fail; it is tried again for about two seconds.
constexpr int32_t REPLACE_TRIES = 40;
// The pause comes before each try but the first, so 40 tries wait 39 x 50 = 1950 milliseconds at
// most, besides the time of the moves themselves.
constexpr DWORD REPLACE_PAUSE_MILLISECONDS = 50;

// Conversion buffers shared by the whole store: the next widen into the same one overwrites it, so
// a function that needs two names at once must use two buffers.
wchar_t wide_name[WIDE_NAME_CAPACITY];
wchar_t wide_other[WIDE_NAME_CAPACITY];

// A name Windows cannot parse counts as a missing file. ERROR_ACCESS_DENIED means
// STATUS_ACCESS_REFUSED here but STATUS_WRITE_REFUSED in write_status, so the two tables are not
// interchangeable.
int32_t open_status(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return STATUS_FILE_NOT_FOUND;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return STATUS_FILE_EXISTS;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return STATUS_ACCESS_REFUSED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return STATUS_NO_SPACE;
    default:
        return STATUS_SYSTEM_ERROR;
    }
}

int32_t write_status(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return STATUS_NO_SPACE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_INVALID_HANDLE:
        return STATUS_WRITE_REFUSED;
    default:
        return STATUS_SYSTEM_ERROR;
    }
}

// The result is null while that handle is not open.
HANDLE handle_of(WindowsFile& file, StoreHandle which) {
    return which == StoreHandle::OPEN_FILE ? file.file : file.new_contents;
}

// Null stands for "no handle" in a WindowsFile, and resetting it makes a second call do nothing.
// The result of CloseHandle is dropped, which is why system_close closes the main file itself.
void close_quietly(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// The new contents become the file.
void new_is_the_file(WindowsFile& file) {
    // The old handle goes first, or overwriting it would leak it. After system_replace it is
    // already null and this does nothing. The new handle follows its file through the rename, so
    // no reopening is needed.
    close_quietly(file.file);
    file.file = file.new_contents;
    file.new_contents = nullptr;
}

// The handle must have been opened with DELETE access. While the mark is on, Windows removes the
// file once its handles are closed; turning it off keeps the file.
bool set_delete_on_close(HANDLE handle, bool on) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool file_identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileInformationByHandle(handle, &information) != 0;
}

// Every byte, at the offset or at the handle's own position when it is negative.
int32_t write_file(HANDLE handle, const char* bytes, int64_t length, int64_t offset) {
    const DWORD error = write_all(handle, offset, bytes, length, 0x10000);
    return error == 0 ? 0 : write_status(error);
}

// The errors another program's hold on the file can cause, and so worth another try. Any other
// error ends the tries at once.
bool replace_refused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

// The buffer must have room for WIDE_NAME_CAPACITY units. An empty name, one too long, or one with
// bytes invalid in the ANSI code page gives false, and the buffer is then not to be used.
bool widen(const char* name, wchar_t* out) {
    const int length = static_cast<int>(std::strlen(name));
    if (length == 0) {
        return false;
    }
    const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, length, out, WIDE_NAME_CAPACITY - 1);
    if (count <= 0) {
        return false;
    }
    // The length passed above leaves out the terminator, so the conversion writes none; the unit
    // held back from the capacity is for this one.
    out[count] = L'\0';
    return true;
}

// The colon counts too, so in C:NAME the name begins after the drive.
bool system_is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Directories count as existing too, since any attributes will do.
bool system_file_exists(const char* path) {
    return widen(path, wide_name) && GetFileAttributesW(wide_name) != INVALID_FILE_ATTRIBUTES;
}

bool system_follow_links(const char* path, char* target) {
    const size_t length = std::strlen(path);
    if (length > FILE_NAME_CAPACITY || !widen(path, wide_name)) {
        return false;
    }
    std::memcpy(target, path, length + 1);
    // The file the name leads to, as the system resolves it: where that is another file
    // than the name spells (a symbolic link, a junction above it, or a link of the file
    // system below, as wine's), a replace by name would put the new file in the link's
    // place, so the target is the resolved one. A link to no file has no target.
    const DWORD attributes = GetFileAttributesW(wide_name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const HANDLE linked =
        CreateFileW(wide_name, 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (linked == INVALID_HANDLE_VALUE) {
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
    const DWORD resolved = GetFinalPathNameByHandleW(linked, wide_other, WIDE_NAME_CAPACITY, FILE_NAME_NORMALIZED);
    CloseHandle(linked);
    if (resolved == 0 || resolved >= WIDE_NAME_CAPACITY) {
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
    const wchar_t* final_path = wide_other;
    // "\\?\C:\..." names the same file as "C:\...", which the program's names use.
    if (std::wcsncmp(final_path, L"\\\\?\\", 4) == 0 && final_path[5] == L':') {
        final_path += 4;
    }
    static wchar_t full_path[WIDE_NAME_CAPACITY];
    const DWORD full = GetFullPathNameW(wide_name, WIDE_NAME_CAPACITY, full_path, nullptr);
    if (full > 0 && full < WIDE_NAME_CAPACITY &&
        CompareStringOrdinal(full_path, -1, final_path, -1, TRUE) == CSTR_EQUAL) {
        return true;
    }
    // A name that the program's code page cannot spell cannot be named either.
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, final_path, -1, target, FILE_NAME_CAPACITY + 1,
                                          nullptr, &lossy);
    return bytes > 0 && lossy == FALSE;
}

// The process number mixed with the milliseconds since Windows started, so a later process given
// the same number usually gets another mark. Two calls in one process can differ.
uint32_t system_process_mark() { return static_cast<uint32_t>(GetCurrentProcessId()) ^ GetTickCount(); }

int32_t system_open(StoreState& store, const char* path, bool read, bool write) {
    if (!widen(path, wide_name)) {
        return STATUS_FILE_NOT_FOUND;
    }
    const DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
    const HANDLE opened =
        CreateFileW(wide_name, access, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return open_status(GetLastError());
    }
    // Only a plain file is a table: a device (CON, NUL, a port) or a pipe is refused.
    if (GetFileType(opened) != FILE_TYPE_DISK) {
        CloseHandle(opened);
        return STATUS_ACCESS_REFUSED;
    }
    windows_file(store).file = opened;
    return 0;
}

int32_t system_create(StoreState& store, const char* path) {
    if (!widen(path, wide_name)) {
        return STATUS_SYSTEM_ERROR;
    }
    // CREATE_NEW tests and creates in one step: of two programs creating the same name, one gets
    // the file and the other STATUS_FILE_EXISTS.
    const HANDLE created = CreateFileW(wide_name, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        return open_status(GetLastError());
    }
    windows_file(store).file = created;
    return 0;
}

int32_t system_take_temporary(StoreState& store, const char* path, bool /*reuse*/) {
    // A temporary deletes itself when the program ends: none is ever left to take over.
    if (!widen(path, wide_other)) {
        return STATUS_FILE_NOT_FOUND;
    }
    // DELETE access is what lets set_delete_on_close work on this handle later. A name already in
    // use is never overwritten; it comes back as STATUS_FILE_EXISTS.
    const HANDLE created = CreateFileW(wide_other, GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        return open_status(GetLastError());
    }
    if (!set_delete_on_close(created, true)) {
        // The program must not end midway, then, to leave nothing behind.
    }
    windows_file(store).new_contents = created;
    return 0;
}

bool system_names_this_file(StoreState& store, const char* path) {
    if (!widen(path, wide_other)) {
        return false;
    }
    // No access rights are asked for, as only the identity is read; the backup flag lets a
    // directory open as well.
    const HANDLE named =
        CreateFileW(wide_other, 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION theirs{};
    // Volume and file index together identify a file, so another spelling or a hard link of it
    // matches, while a file since put in its place does not. Both handles stay open for the
    // comparison, because an index can be reused once its file is gone.
    const bool same = file_identity(windows_file(store).file, mine) && file_identity(named, theirs) &&
                      mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                      mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle(named);
    return same;
}

int32_t system_name_count(StoreState& store, int32_t& count) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file_identity(windows_file(store).file, information)) {
        return STATUS_SYSTEM_ERROR;
    }
    // More than 1 means hard links. A replace by name changes one of those names and leaves the
    // others on the old contents.
    count = static_cast<int32_t>(information.nNumberOfLinks);
    return 0;
}

// Needs both handles, so it belongs after system_take_temporary and before system_replace, which
// closes the old file. A failure to read or set the attributes is ignored.
bool system_make_like(StoreState& store) {
    // The attributes that say what the file is; its access comes from the folder, as
    // the old file's did.
    WindowsFile& file = windows_file(store);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file.file, FileBasicInfo, &basic, sizeof basic) != 0) {
        FILE_BASIC_INFO kept{};
        // Only these four pass: a hidden, read-only file has 2 + 1 = 3 and gives 2. The times in
        // the structure stay zero, which leaves those of the new file unchanged.
        kept.FileAttributes = basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept.FileAttributes != 0) {
            SetFileInformationByHandle(file.new_contents, FileBasicInfo, &kept, sizeof kept);
        }
    }
    return true;
}

int32_t system_size(StoreState& store, int64_t& size) {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(windows_file(store).file, &bytes) == 0) {
        return STATUS_SYSTEM_ERROR;
    }
    size = bytes.QuadPart;
    return 0;
}

// One read, which may give fewer bytes than the capacity. The count is set only when the status is
// 0.
int32_t system_read_at(StoreState& store, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    OVERLAPPED at = at_offset(offset);
    DWORD done = 0;
    if (ReadFile(windows_file(store).file, bytes, static_cast<DWORD>(capacity), &done, &at) == 0) {
        // Reading at or past the end is no failure: it gives 0 bytes.
        if (GetLastError() == ERROR_HANDLE_EOF) {
            got = 0;
            return 0;
        }
        return STATUS_SYSTEM_ERROR;
    }
    got = static_cast<int32_t>(done);
    return 0;
}

int32_t system_append(StoreState& store, StoreHandle which, const char* bytes, int64_t length) {
    return write_file(handle_of(windows_file(store), which), bytes, length, -1);
}

int32_t system_write_over(StoreState& store, int64_t offset, const char* bytes, int64_t length) {
    return write_file(windows_file(store).file, bytes, length, offset);
}

int32_t system_reserve(StoreState& store, int64_t size) {
    const HANDLE handle = windows_file(store).file;
    LARGE_INTEGER now{};
    if (GetFileSizeEx(handle, &now) == 0) {
        return STATUS_SYSTEM_ERROR;
    }
    // This test also protects the contents: an allocation set below the file's end would cut the
    // file. Above it, only disk space is set aside and the size stays the same.
    if (size <= now.QuadPart) {
        return 0;
    }
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &room, sizeof room) == 0) {
        const DWORD error = GetLastError();
        // Any other failure (no such call on this file system): the write finds out.
        return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? STATUS_NO_SPACE : 0;
    }
    return 0;
}

// Moves the end of the file without moving the handle's position; a size above the present one
// lengthens the file.
int32_t system_cut(StoreState& store, int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (SetFileInformationByHandle(windows_file(store).file, FileEndOfFileInfo, &end, sizeof end) == 0) {
        return write_status(GetLastError());
    }
    return 0;
}

int32_t system_flush(StoreState& store, StoreHandle which) {
    // The handle needs write access for the flush to succeed.
    return FlushFileBuffers(handle_of(windows_file(store), which)) != 0 ? 0 : write_status(GetLastError());
}

int32_t system_replace(StoreState& store, const char* temporary, const char* target) {
    WindowsFile& file = windows_file(store);
    // A buffer of its own, since wide_other holds the temporary's name during the same move.
    static wchar_t wide_target[WIDE_NAME_CAPACITY];
    if (!widen(temporary, wide_other) || !widen(target, wide_target)) {
        return STATUS_SYSTEM_ERROR;
    }
    // The mark must be off before the move: a file awaiting deletion cannot be renamed, and the
    // mark would otherwise go with it to the target name.
    set_delete_on_close(file.new_contents, false);
    // Nothing of this program may hold the old file at the replace.
    close_quietly(file.file);
    bool moved = false;
    DWORD error = 0;
    for (int32_t attempt = 0; attempt < REPLACE_TRIES && !moved; ++attempt) {
        if (attempt > 0) {
            Sleep(REPLACE_PAUSE_MILLISECONDS);
        }
        moved = MoveFileExW(wide_other, wide_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        // Kept at once, because later Windows calls can change the last error.
        error = moved ? 0 : GetLastError();
        if (!moved && !replace_refused(error)) {
            break;
        }
    }
    if (!moved) {
        // The temporary is again set to vanish when closed. The store's handle on the old file is
        // already closed and null here, so that file must be opened again before further use.
        set_delete_on_close(file.new_contents, true);
        return write_status(error);
    }
    new_is_the_file(file);
    return 0;
}

int32_t system_place_new(StoreState& store, const char* temporary, const char* target, bool& placed) {
    WindowsFile& file = windows_file(store);
    static wchar_t wide_target[WIDE_NAME_CAPACITY];
    // It stays true on an error as well, so the caller must look at the status first. Status 0
    // with false means that the name was taken.
    placed = true;
    if (!widen(temporary, wide_other) || !widen(target, wide_target)) {
        return STATUS_SYSTEM_ERROR;
    }
    set_delete_on_close(file.new_contents, false);
    // Without MOVEFILE_REPLACE_EXISTING the move gives the name only if no file has it.
    if (MoveFileExW(wide_other, wide_target, MOVEFILE_WRITE_THROUGH) == 0) {
        // Read before the mark is set again, as that call can replace the last error. There are no
        // repeated tries here, unlike in system_replace.
        const DWORD error = GetLastError();
        set_delete_on_close(file.new_contents, true);
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return write_status(error);
        }
        placed = false;
        return 0;
    }
    new_is_the_file(file);
    return 0;
}

void system_drop_temporary(StoreState& store, const char* temporary) {
    WindowsFile& file = windows_file(store);
    // After a successful replace or placing there is no handle left here, and the contents that
    // became the file are not touched.
    if (file.new_contents != nullptr) {
        set_delete_on_close(file.new_contents, true);
        close_quietly(file.new_contents);
    }
    if (widen(temporary, wide_other)) {
        // Usually the close has already removed the file and this finds nothing; it matters when
        // the mark could not be set. The result is ignored.
        DeleteFileW(wide_other);
    }
}

int32_t system_close(StoreState& store) {
    WindowsFile& file = windows_file(store);
    // A temporary still marked for deletion disappears with this close. Only a failure to close
    // the main file is reported.
    close_quietly(file.new_contents);
    int32_t status = 0;
    if (file.file != nullptr) {
        if (CloseHandle(file.file) == 0) {
            status = write_status(GetLastError());
        }
        // Cleared even when the close failed, so a second call finds nothing to close and returns
        // 0.
        file.file = nullptr;
    }
    return status;
}
