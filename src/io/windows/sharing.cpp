// The update's lock on Windows. Windows cannot replace a file that any handle holds
// open, so the lock is not on the file itself: it is a named mutex, named after the
// file's full path, taken before the file is opened. Every writer waits for it without
// holding the file, and the game closes its own handle before the new contents
// replace the old, so nothing holds the file at the replace.
#include <cstring>

#include "io/system.hpp"
#include "io/windows/store.hpp"

namespace {

constexpr int32_t LOCK_NAME_CAPACITY = 64;

wchar_t lock_path[WIDE_NAME_CAPACITY];

// What the sharing keeps of one open file, inside RecordFile::share: the file's mutex,
// held; nullptr when none, as in a zeroed state.
struct WindowsShare {
    HANDLE lock;
};
static_assert(sizeof(WindowsShare) <= SHARE_STATE_BYTES && alignof(WindowsShare) <= alignof(ShareState));

// A ShareState's bytes are an object of any implicit-lifetime type that fits.
WindowsShare& windows_share(ShareState& share) { return *reinterpret_cast<WindowsShare*>(share.bytes); }

// The mutex of one file: every spelling of the path that the system resolves to the
// same file (relative or absolute, letter case, a mapped drive or its share) gives the
// same name. The directory is resolved, since the file itself may not exist yet.
void make_lock_name(const wchar_t* wide_name, wchar_t (&lock_name)[LOCK_NAME_CAPACITY]) {
    static wchar_t full_path[WIDE_NAME_CAPACITY];
    static wchar_t final_path[WIDE_NAME_CAPACITY];
    DWORD length = GetFullPathNameW(wide_name, WIDE_NAME_CAPACITY, full_path, nullptr);
    if (length == 0 || length >= WIDE_NAME_CAPACITY) {
        std::memcpy(full_path, wide_name, (static_cast<size_t>(lstrlenW(wide_name)) + 1) * sizeof(wchar_t));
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
HANDLE lock_file(const wchar_t* wide_name) {
    static wchar_t lock_name[LOCK_NAME_CAPACITY];
    make_lock_name(wide_name, lock_name);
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

}  // namespace

void system_share_refresh(const char* /*path*/) {
    // Every program sees the same file system.
}

bool system_share_lock_before_open() { return true; }

bool system_share_lock(ShareState& share, StoreState& /*store*/, const char* path) {
    WindowsShare& file = windows_share(share);
    if (file.lock == nullptr && widen(path, lock_path)) {
        file.lock = lock_file(lock_path);
    }
    return file.lock != nullptr;
}

void system_share_unlock(ShareState& share, const char* /*path*/) {
    WindowsShare& file = windows_share(share);
    if (file.lock != nullptr) {
        ReleaseMutex(file.lock);
        CloseHandle(file.lock);
        file.lock = nullptr;
    }
}

int32_t system_share_publish(const char* /*path*/) {
    // Every program sees the same file system.
    return 0;
}
