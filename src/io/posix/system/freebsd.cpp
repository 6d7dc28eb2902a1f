// What the store needs of FreeBSD: ZFS answers posix_fallocate with EINVAL, and
// EOPNOTSUPP and ENOTSUP are the same number.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/posix/store.hpp"

int posix_reserve(int fd, off_t offset, off_t length) { return posix_fallocate(fd, offset, length); }

int posix_full_flush(int fd) { return fsync(fd) == 0 ? 0 : errno; }

bool posix_no_hard_links(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}
