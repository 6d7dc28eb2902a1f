// Files shared through the file system itself: flock for an update.
#include "io/posix/store.hpp"
#include "io/system.hpp"

void system_share_refresh(const char* /*path*/) {
    // Every program sees the same file system.
}

bool system_share_lock_before_open() { return false; }

bool system_share_lock(StoreState& store, const char* /*path*/) {
    PosixFile& file = posix_file(store);
    // A first creation has no file yet: link() gives the name to one program only, no
    // lock needed. Without locks on this file system it goes on unlocked rather than not at all.
    file.lock_held = file.has_file && posix_lock(file.fd, true);
    return file.lock_held;
}

void system_share_unlock(StoreState& store, const char* /*path*/) {
    // A flock goes with the close of its file.
    posix_file(store).lock_held = false;
}

int32_t system_share_publish(const char* /*path*/) {
    // Every program sees the same file system; the store syncs the directory itself.
    return 0;
}
