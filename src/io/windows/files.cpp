// The record-file store on Windows. Windows cannot replace a file that any handle
// holds open, so the update's lock is not on the file itself: it is a named mutex,
// named after the file's full path, taken before the file is opened. Every writer
// waits for it without holding the file, and the game closes its own handle before
// the new contents replace the old, so nothing holds the file at the replace.
// The new contents are a temporary beside the file, marked for deletion until the
// replace, so that a program ended midway leaves no temporary behind.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "io/record_file.hpp"
#include "io/system.hpp"

namespace {

constexpr int32_t WIDE_NAME_CAPACITY = 2 * FILE_NAME_CAPACITY + 64;
constexpr int32_t LOCK_NAME_CAPACITY = 64;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Programs that only look at a file (virus scanners, indexers) can hold it for a moment
// and make the replace fail; it is tried again for about two seconds.
constexpr int32_t REPLACE_TRIES = 40;
constexpr DWORD REPLACE_PAUSE_MILLISECONDS = 50;
constexpr int32_t TEMPORARY_TRIES = 1000;

wchar_t wide_name[WIDE_NAME_CAPACITY];
wchar_t wide_new_name[WIDE_NAME_CAPACITY];
wchar_t full_path[WIDE_NAME_CAPACITY];
wchar_t final_path[WIDE_NAME_CAPACITY];
wchar_t lock_name[LOCK_NAME_CAPACITY];

// The portable RecordFile keeps every system's handle as a number.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
HANDLE handle_of(int64_t handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }
int64_t number_of(HANDLE handle) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(handle)); }

// A name as the system takes it: the program's bytes in the ANSI code page, as the C
// library's file functions read them. False when it cannot be converted.
bool widen(const char* name, wchar_t* out) {
    const int length = static_cast<int>(std::strlen(name));
    if (length == 0) {
        return false;
    }
    const int count = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, length, out, WIDE_NAME_CAPACITY - 1);
    if (count <= 0) {
        return false;
    }
    out[count] = L'\0';
    return true;
}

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

void close_quietly(int64_t& handle) {
    if (handle >= 0) {
        CloseHandle(handle_of(handle));
        handle = -1;
    }
}

// The mutex of one file: every spelling of the path that the system resolves to the
// same file (relative or absolute, letter case, a mapped drive or its share) gives the
// same name. The directory is resolved, since the file itself may not exist yet.
void make_lock_name() {
    DWORD length = GetFullPathNameW(wide_name, WIDE_NAME_CAPACITY, full_path, nullptr);
    if (length == 0 || length >= WIDE_NAME_CAPACITY) {
        std::memcpy(full_path, wide_name, sizeof wide_name);
        length = static_cast<DWORD>(lstrlenW(full_path));
    }
    DWORD base = length;
    while (base > 0 && full_path[base - 1] != L'\\' && full_path[base - 1] != L'/') {
        --base;
    }
    const wchar_t* path = full_path;
    if (base > 0) {
        const wchar_t kept = full_path[base];
        full_path[base] = L'\0';
        const HANDLE directory =
            CreateFileW(full_path, 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        full_path[base] = kept;
        if (directory != INVALID_HANDLE_VALUE) {
            const DWORD resolved = GetFinalPathNameByHandleW(directory, final_path, WIDE_NAME_CAPACITY, 0);
            CloseHandle(directory);
            if (resolved > 0 && resolved + (length - base) + 2 < WIDE_NAME_CAPACITY) {
                final_path[resolved] = L'\\';
                std::memcpy(final_path + resolved + 1, full_path + base, (length - base + 1) * sizeof(wchar_t));
                path = final_path;
            }
        }
    }
    static wchar_t upper[WIDE_NAME_CAPACITY];
    int count =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path, -1, upper, WIDE_NAME_CAPACITY, nullptr, nullptr, 0);
    if (count <= 0) {
        std::memcpy(upper, path, (static_cast<size_t>(lstrlenW(path)) + 1) * sizeof(wchar_t));
    }
    // FNV-1a over the UTF-16 units: mutex names cannot hold a path's backslashes.
    uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t* unit = upper; *unit != L'\0'; ++unit) {
        hash = (hash ^ static_cast<uint16_t>(*unit)) * 1099511628211ULL;
    }
    static constexpr wchar_t PREFIX[] = L"Global\\dukalo-record-file-";
    static constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    int32_t at = 0;
    for (const wchar_t* p = PREFIX; *p != L'\0'; ++p) {
        lock_name[at++] = *p;
    }
    for (int32_t shift = 60; shift >= 0; shift -= 4) {
        lock_name[at++] = DIGITS[(hash >> shift) & 0xF];
    }
    lock_name[at] = L'\0';
}

// Waits for the file's mutex; an owner that died without releasing it gives it up too.
// Without one (no names at all here) the file goes unlocked rather than not at all.
HANDLE lock_file() {
    make_lock_name();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, lock_name);
    if (mutex == nullptr) {
        // The global namespace may be closed to this program: the session's own then.
        static constexpr int32_t GLOBAL_LENGTH = 7;
        static wchar_t local_name[LOCK_NAME_CAPACITY];
        std::memcpy(local_name, L"Local\\", 6 * sizeof(wchar_t));
        std::memcpy(local_name + 6, lock_name + GLOBAL_LENGTH,
                    (static_cast<size_t>(lstrlenW(lock_name + GLOBAL_LENGTH)) + 1) * sizeof(wchar_t));
        mutex = CreateMutexW(nullptr, FALSE, local_name);
    }
    if (mutex == nullptr) {
        return nullptr;
    }
    const DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

void unlock_file(RecordFile& file) {
    if (file.lock_handle >= 0) {
        ReleaseMutex(handle_of(file.lock_handle));
        close_quietly(file.lock_handle);
    }
    file.locked = false;
}

bool set_delete_on_close(HANDLE handle, bool on) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A temporary beside the file, in the same directory so that a move can replace it:
// "dir\name" gets "dir\.name.XXXXXX" with the X made unique.
HANDLE make_new_file(RecordFile& file, DWORD& error) {
    const char* slash = file.name + file.name_length;
    while (slash > file.name && slash[-1] != '\\' && slash[-1] != '/' && slash[-1] != ':') {
        --slash;
    }
    const size_t directory_length = static_cast<size_t>(slash - file.name);
    const size_t base_length = static_cast<size_t>(file.name_length) - directory_length;
    const DWORD process = GetCurrentProcessId();
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int32_t attempt = 0; attempt < TEMPORARY_TRIES; ++attempt) {
        char* out = file.new_name;
        std::memcpy(out, file.name, directory_length);
        out += directory_length;
        *out++ = '.';
        std::memcpy(out, slash, base_length);
        out += base_length;
        *out++ = '.';
        uint32_t mark = static_cast<uint32_t>(process) * 7919U + static_cast<uint32_t>(attempt) + GetTickCount();
        for (int32_t k = 0; k < 6; ++k) {
            *out++ = DIGITS[mark % 36];
            mark /= 36;
        }
        *out = '\0';
        if (!widen(file.new_name, wide_new_name)) {
            error = ERROR_INVALID_NAME;
            return INVALID_HANDLE_VALUE;
        }
        const HANDLE created = CreateFileW(wide_new_name, GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            if (!set_delete_on_close(created, true)) {
                // The program must not end midway, then, to leave nothing behind.
            }
            return created;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

int32_t write_all(HANDLE handle, const char* bytes, int64_t length) {
    while (length > 0) {
        const DWORD chunk = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
        DWORD done = 0;
        if (WriteFile(handle, bytes, chunk, &done, nullptr) == 0) {
            return write_status(GetLastError());
        }
        if (done == 0) {
            return STATUS_NO_SPACE;
        }
        bytes += done;
        length -= done;
    }
    return 0;
}

int32_t read_at(HANDLE handle, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD done = 0;
    if (ReadFile(handle, bytes, static_cast<DWORD>(capacity), &done, &at) == 0) {
        if (GetLastError() == ERROR_HANDLE_EOF) {
            got = 0;
            return 0;
        }
        return STATUS_SYSTEM_ERROR;
    }
    got = static_cast<int32_t>(done);
    return 0;
}

// The new file of a rewrite: the old file's attributes and its bytes before the position.
int32_t begin_replacement(RecordFile& file, HANDLE created) {
    const HANDLE old = handle_of(file.handle);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(old, FileBasicInfo, &basic, sizeof basic) != 0) {
        FILE_BASIC_INFO kept{};
        kept.FileAttributes = basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept.FileAttributes != 0) {
            SetFileInformationByHandle(created, FileBasicInfo, &kept, sizeof kept);
        }
    }
    int64_t copied = 0;
    while (copied < file.position) {
        const int64_t wanted = file.position - copied;
        const int32_t chunk = wanted < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(wanted) : FILE_BUFFER_CAPACITY;
        int32_t got = 0;
        if (read_at(old, copied, file.buffer, chunk, got) != 0 || got <= 0) {
            return STATUS_SYSTEM_ERROR;
        }
        const int32_t status = write_all(created, file.buffer, got);
        if (status != 0) {
            return status;
        }
        copied += got;
    }
    return 0;
}

bool replace_refused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

}  // namespace

bool system_file_exists(const char* path) {
    static wchar_t wide_path[WIDE_NAME_CAPACITY];
    return widen(path, wide_path) && GetFileAttributesW(wide_path) != INVALID_FILE_ATTRIBUTES;
}

int32_t system_open(RecordFile& file) {
    if (!widen(file.name, wide_name)) {
        return STATUS_FILE_NOT_FOUND;
    }
    // The lock comes first: a writer that holds the file while it waits would keep
    // the holder from replacing it.
    const HANDLE lock = lock_file();
    struct Attempt {
        DWORD access;
        bool readable;
        bool writable;
    };
    static constexpr Attempt ATTEMPTS[] = {
        {GENERIC_READ | GENERIC_WRITE, true, true},
        {GENERIC_READ, true, false},
        {GENERIC_WRITE, false, true},
    };
    HANDLE opened = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (const Attempt& attempt : ATTEMPTS) {
        opened =
            CreateFileW(wide_name, attempt.access, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened != INVALID_HANDLE_VALUE) {
            file.can_read = attempt.readable;
            file.can_write = attempt.writable;
            break;
        }
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            break;
        }
    }
    file.lock_handle = lock == nullptr ? -1 : number_of(lock);
    file.locked = lock != nullptr;
    if (opened == INVALID_HANDLE_VALUE || !file.can_write) {
        unlock_file(file);
    }
    if (opened == INVALID_HANDLE_VALUE) {
        return open_status(error);
    }
    file.handle = number_of(opened);
    return 0;
}

int32_t system_create(RecordFile& file) {
    if (!widen(file.name, wide_name)) {
        return STATUS_SYSTEM_ERROR;
    }
    const HANDLE created = CreateFileW(wide_name, GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        return open_status(GetLastError());
    }
    file.handle = number_of(created);
    return 0;
}

int32_t system_size(RecordFile& file, int64_t& size) {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(handle_of(file.handle), &bytes) == 0) {
        return STATUS_SYSTEM_ERROR;
    }
    size = bytes.QuadPart;
    return 0;
}

int32_t system_read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    return read_at(handle_of(file.handle), offset, bytes, capacity, got);
}

int32_t system_begin_rewrite(RecordFile& file) {
    DWORD error = 0;
    const HANDLE created = make_new_file(file, error);
    if (created == INVALID_HANDLE_VALUE) {
        return file.handle < 0 ? open_status(error) : write_status(error);
    }
    file.new_handle = number_of(created);
    const int32_t status = file.handle < 0 ? 0 : begin_replacement(file, created);
    if (status != 0) {
        system_abandon(file);
    }
    return status;
}

int32_t system_write(RecordFile& file, const char* bytes, int32_t length) {
    return write_all(handle_of(file.staged ? file.new_handle : file.handle), bytes, length);
}

int32_t system_put_in_place(RecordFile& file, bool& placed) {
    placed = true;
    const HANDLE created = handle_of(file.new_handle);
    if (FlushFileBuffers(created) == 0) {
        return write_status(GetLastError());
    }
    if (!widen(file.name, wide_name) || !widen(file.new_name, wide_new_name)) {
        return STATUS_SYSTEM_ERROR;
    }
    set_delete_on_close(created, false);
    if (file.handle < 0) {
        // A first creation: the new file takes the name only if no file has it by then.
        if (MoveFileExW(wide_new_name, wide_name, MOVEFILE_WRITE_THROUGH) == 0) {
            const DWORD error = GetLastError();
            set_delete_on_close(created, true);
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
                return write_status(error);
            }
            placed = false;
            close_quietly(file.new_handle);
            DeleteFileW(wide_new_name);
            return 0;
        }
    } else {
        // Nothing of this program may hold the old file at the replace.
        close_quietly(file.handle);
        bool moved = false;
        DWORD error = 0;
        for (int32_t attempt = 0; attempt < REPLACE_TRIES && !moved; ++attempt) {
            if (attempt > 0) {
                Sleep(REPLACE_PAUSE_MILLISECONDS);
            }
            moved = MoveFileExW(wide_new_name, wide_name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
            error = moved ? 0 : GetLastError();
            if (!moved && !replace_refused(error)) {
                break;
            }
        }
        if (!moved) {
            set_delete_on_close(created, true);
            return write_status(error);
        }
    }
    return 0;
}

void system_abandon(RecordFile& file) {
    if (file.new_handle >= 0) {
        set_delete_on_close(handle_of(file.new_handle), true);
        close_quietly(file.new_handle);
        if (widen(file.new_name, wide_new_name)) {
            DeleteFileW(wide_new_name);
        }
    }
}

int32_t system_close(RecordFile& file) {
    close_quietly(file.new_handle);
    int32_t status = 0;
    if (file.handle >= 0) {
        if (CloseHandle(handle_of(file.handle)) == 0) {
            status = write_status(GetLastError());
        }
        file.handle = -1;
    }
    unlock_file(file);
    return status;
}

bool system_make_private_directory(const char* path) {
    // Each level in turn; a directory under the user's profile is the user's own already.
    static wchar_t wide[WIDE_NAME_CAPACITY];
    if (!widen(path, wide)) {
        return false;
    }
    for (wchar_t* at = wide + 1;; ++at) {
        const wchar_t kept = *at;
        if (kept != L'\0' && kept != L'/' && kept != L'\\') {
            continue;
        }
        *at = L'\0';
        const bool made = CreateDirectoryW(wide, nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
        *at = kept;
        if (kept == L'\0') {
            return made;
        }
    }
}
