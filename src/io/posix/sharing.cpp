// Files shared through the file system itself: flock for an update.
#include "io/posix/store.hpp"
#include "io/system.hpp"

void system_share_refresh(const char* /*path*/) {
    // Every program sees the same file system.
}

bool system_share_lock_before_open() { return false; }

bool system_share_lock(ShareState& /*share*/, StoreState& store, const char* /*path*/) {
    const PosixFile& file = posix_file(store);
    // A first creation has no file yet: link() gives the name to one program only, no
    // lock needed. Without locks on this file system it goes on unlocked rather than not at all.
    return file.has_file && posix_lock(file.fd, true);
}

void system_share_unlock(ShareState& /*share*/, const char* /*path*/) {
    // A flock goes with the close of its file.
}

int32_t system_share_publish(const char* /*path*/) {
    // Every program sees the same file system; the store syncs the directory itself.
    return 0;
}
