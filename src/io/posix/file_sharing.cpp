// Files shared through the file system itself: flock for an update.
#include "io/posix/file_sharing.hpp"

#include <sys/file.h>

#include <cerrno>

#include "io/record_file.hpp"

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

void sharing_unlock(RecordFile& /*file*/) {
    // A flock goes with the close of its file.
}

int32_t sharing_publish(const RecordFile& /*file*/) {
    // Every program sees the same file system; the store syncs the directory itself.
    return 0;
}
