// Files shared between the tabs of the site: each tab's file system lives in its
// memory, the site's storage keeps every file whole under its name, and a Web Lock
// on the name stands for the lock of an update.
#include "io/posix/file_sharing.hpp"

#include "io/record_file.hpp"
#include "io/web/page.hpp"

void sharing_refresh(const char* path) { dukalo_store_refresh(path); }

bool sharing_lock(RecordFile& file, int /*fd*/) {
    // A lock by name: a first creation is locked like an update.
    if (file.lock_handle >= 0) {
        return true;
    }
    if (dukalo_lock(file.name) == 0) {
        return false;
    }
    file.lock_handle = 1;
    // Another tab may have rewritten the file while this one waited.
    dukalo_store_refresh(file.name);
    return true;
}

void sharing_unlock(RecordFile& file) {
    if (file.lock_handle >= 0) {
        dukalo_unlock(file.name);
        file.lock_handle = -1;
    }
}

int32_t sharing_publish(const RecordFile& file) {
    switch (dukalo_store_save(file.name)) {
    case 0:
        return 0;
    case STORE_FULL:
        return STATUS_NO_SPACE;
    default:
        return STATUS_WRITE_REFUSED;
    }
}
