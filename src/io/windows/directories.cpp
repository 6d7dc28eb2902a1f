// The directories of the user's files on Windows: making them, what they allow and the
// system's words for a refusal. The Windows program keeps its table in the current
// folder; these serve the portable code that a build with the data directory runs.
#include <cstdint>

#include "io/system.hpp"
#include "io/windows/store.hpp"

namespace {

wchar_t wide_path[WIDE_NAME_CAPACITY];
char error_text[256];

bool is_directory(const wchar_t* path) {
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

int32_t system_make_directory(const char* path) {
    // A directory under the user's profile is the user's own already.
    if (!widen(path, wide_path)) {
        return ERROR_INVALID_NAME;
    }
    if (CreateDirectoryW(wide_path, nullptr) != 0) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (is_directory(wide_path)) {
        return 0;
    }
    return error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : static_cast<int32_t>(error);
}

int32_t system_directory_takes_files(const char* path) {
    // Windows says whether a folder takes a file only when one is made there: the
    // folder's existence is what can be known ahead.
    if (!widen(path, wide_path)) {
        return ERROR_INVALID_NAME;
    }
    return is_directory(wide_path) ? 0 : ERROR_PATH_NOT_FOUND;
}

int32_t system_file_read_write(const char* path) {
    if (!widen(path, wide_path)) {
        return ERROR_INVALID_NAME;
    }
    const DWORD attributes = GetFileAttributesW(wide_path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return static_cast<int32_t>(GetLastError());
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? ERROR_ACCESS_DENIED : 0;
}

bool system_error_is_missing(int32_t error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

const char* system_error_text(int32_t error) {
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), 0, error_text, sizeof error_text, nullptr);
    // The system's text ends with a line break of its own.
    DWORD end = length;
    while (end > 0 && (error_text[end - 1] == '\r' || error_text[end - 1] == '\n' || error_text[end - 1] == '.')) {
        --end;
    }
    if (end == 0) {
        return "the system refused";
    }
    error_text[end] = '\0';
    return error_text;
}

// The profile folder is the Windows user's home, but the Windows program keeps its
// table where it is started: there is no fallback to give.
const char* system_user_home() { return nullptr; }
