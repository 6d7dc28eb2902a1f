// What the store needs of macOS: no posix_fallocate (F_PREALLOCATE takes room, then
// ftruncate shows it); fsync only hands the data to the drive, F_FULLFSYNC makes it
// stay; ENOTSUP and EOPNOTSUPP are two numbers.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/posix/store.hpp"

int posix_reserve(int fd, off_t offset, off_t length) {
    fstore_t room{};
    room.fst_flags = F_ALLOCATEALL;
    room.fst_posmode = F_PEOFPOSMODE;
    room.fst_offset = 0;
    room.fst_length = length;
    if (fcntl(fd, F_PREALLOCATE, &room) != 0) {
        return errno;
    }
    return ftruncate(fd, offset + length) == 0 ? 0 : errno;
}

int posix_full_flush(int fd) {
    // File systems without it (network ones) get the plain fsync.
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
    return fsync(fd) == 0 ? 0 : errno;
}

bool posix_no_hard_links(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}
