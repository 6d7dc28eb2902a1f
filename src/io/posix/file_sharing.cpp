// Files shared through the file system itself: flock for an update, a directory sync
// to make a new name durable.
#include "io/posix/file_sharing.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/record_file.hpp"

namespace {

// The directory part of a path, "." when it has none.
void directory_of(const char* path, char* directory) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
        return;
    }
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
}

}  // namespace

void sharing_refresh(const char* /*path*/) {
    // Every program sees the same file system.
}

bool sharing_lock(RecordFile& /*file*/, int fd) {
    if (fd < 0) {
        // A first creation: link() gives the name to one program only, no lock needed.
        return false;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            // No locks on this file system: go on unlocked rather than not at all.
            return false;
        }
    }
    return true;
}

void sharing_lock_new_file(RecordFile& file, int new_fd) {
    if (file.locked) {
        // Taken before the new file can have a name, so the lock passes over with it.
        flock(new_fd, LOCK_EX | LOCK_NB);
    }
}

void sharing_unlock(RecordFile& /*file*/) {
    // A flock goes with the close of its file.
}

int32_t sharing_publish(const RecordFile& file) {
    // Makes the new name durable; file systems that cannot sync a directory are left as they are.
    static char directory[FILE_NAME_CAPACITY + 1];
    directory_of(file.name, directory);
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    return 0;
}
