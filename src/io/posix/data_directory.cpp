// The user's data directory on a POSIX file system: mkdir, one level at a time.
#include <sys/stat.h>

#include <cstring>

#include "io/record_file.hpp"
#include "io/system.hpp"

namespace {

bool is_directory(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

bool system_make_private_directory(const char* path) {
    static char partial[FILE_NAME_CAPACITY + 2];
    const size_t length = std::strlen(path);
    if (length >= sizeof partial) {
        return false;
    }
    std::memcpy(partial, path, length + 1);
    // Every prefix that ends before a slash, then the whole path: the parents from the top down.
    for (size_t k = 1; k <= length; ++k) {
        if (partial[k] != '/' && partial[k] != '\0') {
            continue;
        }
        const char kept = partial[k];
        partial[k] = '\0';
        // An existing directory may answer EEXIST, or EACCES or EROFS where its parent is closed.
        if (mkdir(partial, 0700) != 0 && !is_directory(partial)) {
            return false;
        }
        partial[k] = kept;
    }
    return true;
}
