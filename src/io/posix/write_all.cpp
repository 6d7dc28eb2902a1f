/*
 * Writes a whole range by looping over write or pwrite, each pass starting where the last one
 * stopped; an interrupt or a finished wait repeats the call with the same range.
 */
#include "io/posix/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

int write_all(int fd, const char* bytes, int64_t length, int64_t offset, WhenBusy busy) {
    while (length > 0) {
        const ssize_t done = offset < 0 ? write(fd, bytes, static_cast<size_t>(length))
                                        : pwrite(fd, bytes, static_cast<size_t>(length), offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (busy == WhenBusy::WAIT && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                struct pollfd ready {
                    fd, POLLOUT, 0
                };
                (void)poll(&ready, 1, -1);
                continue;
            }
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        bytes += done;
        length -= done;
        // A negative offset must stay negative, or a later pass would switch from write to pwrite.
        offset = offset < 0 ? offset : offset + done;
    }
    return 0;
}
