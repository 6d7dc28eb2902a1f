// Files shared between the tabs of the site: each tab's file system lives in its
// memory, the site's storage keeps every file whole under its name, and a Web Lock
// on the name stands for the lock of an update.
#include "io/system.hpp"
#include "io/web/page.hpp"

namespace {

// What the sharing of the site keeps of one open file, inside RecordFile::share.
struct WebShare {
    // The Web Lock on the file's name is held.
    bool lock_held;
};
static_assert(sizeof(WebShare) <= SHARE_STATE_BYTES && alignof(WebShare) <= alignof(ShareState));

// A ShareState's bytes are an object of any implicit-lifetime type that fits.
WebShare& web_share(ShareState& share) { return *reinterpret_cast<WebShare*>(share.bytes); }

}  // namespace

void system_share_refresh(const char* path) { dukalo_store_refresh(path); }

// The open file of the tab's own file system is the one refreshed after the lock.
bool system_share_lock_before_open() { return false; }

bool system_share_lock(ShareState& share, StoreState& /*store*/, const char* path) {
    WebShare& file = web_share(share);
    // A lock by name: a first creation is locked like an update.
    if (file.lock_held) {
        return true;
    }
    if (dukalo_lock(path) == 0) {
        return false;
    }
    file.lock_held = true;
    // Another tab may have rewritten the file while this one waited.
    dukalo_store_refresh(path);
    return true;
}

void system_share_unlock(ShareState& share, const char* path) {
    WebShare& file = web_share(share);
    if (file.lock_held) {
        dukalo_unlock(path);
        file.lock_held = false;
    }
}

int32_t system_share_publish(const char* path) {
    switch (dukalo_store_save(path)) {
    case 0:
        return 0;
    case STORE_FULL:
        return STATUS_NO_SPACE;
    default:
        return STATUS_WRITE_REFUSED;
    }
}
