// The directories of the user's files on a POSIX system: making them, what they allow,
// the system's words for a refusal and the home directory of the user database.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/system.hpp"

int32_t system_make_directory(const char* path) {
    if (mkdir(path, 0700) == 0) {
        return 0;
    }
    // An existing directory may answer EEXIST, or EACCES or EROFS where its parent is closed.
    const int error = errno;
    struct stat status {};
    if (stat(path, &status) == 0) {
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    return error == EEXIST ? ENOTDIR : error;
}

int32_t system_directory_takes_files(const char* path) { return access(path, W_OK | X_OK) == 0 ? 0 : errno; }

int32_t system_file_read_write(const char* path) { return access(path, R_OK | W_OK) == 0 ? 0 : errno; }

bool system_error_is_missing(int32_t error) { return error == ENOENT; }

const char* system_error_text(int32_t error) { return std::strerror(error); }

const char* system_user_home() {
    const passwd* entry = getpwuid(getuid());
    return entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0' ? nullptr : entry->pw_dir;
}
