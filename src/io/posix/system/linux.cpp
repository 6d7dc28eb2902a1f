// What the store needs of Linux (and of emscripten's file system, which follows it).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/posix/store.hpp"

int posix_reserve(int fd, off_t offset, off_t length) { return posix_fallocate(fd, offset, length); }

int posix_full_flush(int fd) { return fsync(fd) == 0 ? 0 : errno; }

// EOPNOTSUPP is ENOTSUP here; emscripten answers EMLINK.
bool posix_no_hard_links(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}
