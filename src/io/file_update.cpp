#include "io/file_update.hpp"

#include <cstring>

#include "io/path.hpp"
#include "io/system.hpp"

namespace {

// Another process replacing the file between our open and our lock makes us open
// again; each round means someone else finished an update, so as many rounds as
// games finish together may be needed (a waiter that gave up early would rewrite old
// contents and lose the wins in between). The limit only stops a file system that
// never shows the same file twice.
constexpr int32_t REOPEN_LIMIT = 100000;
// Fresh names tried for a temporary when the usual one cannot be had.
constexpr int32_t TEMPORARY_TRIES = 1000;

void unlock_file(RecordFile& file) {
    if (file.locked) {
        system_share_unlock(file.share, file.name);
        file.locked = false;
    }
}

// Read and write, else read only, else write only; STATUS_FILE_NOT_FOUND stops there.
int32_t open_with_fallback(RecordFile& file) {
    struct Access {
        bool read;
        bool write;
    };
    static constexpr Access ACCESSES[] = {{true, true}, {true, false}, {false, true}};
    int32_t status = STATUS_FILE_NOT_FOUND;
    for (const Access& access : ACCESSES) {
        status = system_open(file.store, file.name, access.read, access.write);
        if (status == 0) {
            file.can_read = access.read;
            file.can_write = access.write;
            return 0;
        }
        if (status == STATUS_FILE_NOT_FOUND) {
            break;
        }
    }
    return status;
}

// A lock by name is taken first, so that no writer holds the
// file while it waits (that could keep the holder from replacing it); a lock of the
// open file comes after the open, and then the file may have been replaced meanwhile.
int32_t open_locked(RecordFile& file) {
    system_share_refresh(file.name);
    const bool lock_first = system_share_lock_before_open();
    for (int32_t round = 0;; ++round) {
        file.locked = lock_first && system_share_lock(file.share, file.store, file.name);
        const int32_t status = open_with_fallback(file);
        if (status != 0) {
            unlock_file(file);
            return status;
        }
        if (!file.can_write) {
            unlock_file(file);
        } else if (!lock_first) {
            file.locked = system_share_lock(file.share, file.store, file.name);
            // The one we hold may be the old contents, which another process's rewrite
            // put a new file in place of while we waited.
            if (file.locked && round < REOPEN_LIMIT && !system_names_this_file(file.store, file.name)) {
                unlock_file(file);
                (void)system_close(file.store);
                continue;
            }
        }
        return 0;
    }
}

// "dir/.base" and the suffix, for the target "dir/base".
void temporary_name(RecordFile& file, Text suffix) {
    const int32_t length = static_cast<int32_t>(std::strlen(file.target));
    const int32_t base = base_name_offset(file.target);
    char* out = file.temporary;
    std::memcpy(out, file.target, static_cast<size_t>(base));
    out += base;
    *out++ = '.';
    std::memcpy(out, file.target + base, static_cast<size_t>(length - base));
    out += length - base;
    std::memcpy(out, suffix.bytes, static_cast<size_t>(suffix.length));
    out[suffix.length] = '\0';
}

// The new contents beside the target, in the same directory so that a rename can
// replace it: "dir/.base.new", which a killed rewrite may have left and which is then
// taken over, or where that cannot be had a fresh "dir/.base.XXXXXX". A status other
// than 0 when the directory takes no new file.
int32_t take_temporary(RecordFile& file) {
    temporary_name(file, ".new");
    if (system_take_temporary(file.store, file.temporary, true) == 0) {
        return 0;
    }
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const uint32_t mark = system_process_mark();
    int32_t status = STATUS_FILE_EXISTS;
    for (int32_t attempt = 0; attempt < TEMPORARY_TRIES && status == STATUS_FILE_EXISTS; ++attempt) {
        char suffix[8] = {'.'};
        uint32_t number = mark * 7919U + static_cast<uint32_t>(attempt) * 104729U;
        for (int32_t k = 1; k <= 6; ++k) {
            suffix[k] = DIGITS[number % 36];
            number /= 36;
        }
        temporary_name(file, Text(suffix, 7));
        status = system_take_temporary(file.store, file.temporary, false);
    }
    return status;
}

// The records before the position, from the file into the new contents.
int32_t copy_prefix(RecordFile& file) {
    static char copied_bytes[FILE_BUFFER_CAPACITY];
    int64_t copied = 0;
    while (copied < file.position) {
        const int64_t wanted = file.position - copied;
        const int32_t chunk = wanted < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(wanted) : FILE_BUFFER_CAPACITY;
        int32_t got = 0;
        if (system_read_at(file.store, copied, copied_bytes, chunk, got) != 0 || got <= 0) {
            return STATUS_SYSTEM_ERROR;
        }
        const int32_t status = system_append(file.store, StoreHandle::NEW_CONTENTS, copied_bytes, got);
        if (status != 0) {
            return status;
        }
        copied += got;
    }
    return 0;
}

// Bytes over the old ones at the offset, the room past the file's end taken first.
int32_t write_over(RecordFile& file, const char* bytes, int64_t length, int64_t offset) {
    const int32_t status = system_reserve(file.store, offset + length);
    return status != 0 ? status : system_write_over(file.store, offset, bytes, length);
}

int32_t write_held(RecordFile& file) {
    const int32_t status = write_over(file, file.held_bytes, file.held, file.position - file.held);
    file.held = 0;
    return status;
}

// A rewrite in place holds back what is written, so that a rewrite of the size of a
// score table goes over the old bytes in one write at the end.
int32_t write_in_place(RecordFile& file, const char* bytes, int32_t length) {
    if (file.held + length > FILE_BUFFER_CAPACITY) {
        // More than is held back: what waits goes now, as a plain rewrite would write it.
        const int32_t status = write_held(file);
        if (status != 0) {
            return status;
        }
    }
    if (length > FILE_BUFFER_CAPACITY) {
        return write_over(file, bytes, length, file.position);
    }
    std::memcpy(file.held_bytes + file.held, bytes, static_cast<size_t>(length));
    file.held += length;
    return 0;
}

}  // namespace

int32_t update_open(RecordFile& file) { return open_locked(file); }

void update_unlock(RecordFile& file) { unlock_file(file); }

// A rewrite of the open file. New contents replace it where they lose nothing of it:
// the file is the target that the name leads to, has no other names, the directory
// takes a new file and the new one can keep the old one's owner or group and mode
// (every store's replace takes the name in one step). Otherwise the rewrite goes over the old
// bytes under the same lock: never worse than a plain rewrite, and as good as one write.
int32_t update_begin_rewrite(RecordFile& file) {
    file.rewrite = Rewrite::IN_PLACE;
    file.held = 0;
    if (!system_follow_links(file.name, file.target) || !system_names_this_file(file.store, file.target)) {
        return 0;
    }
    // A first creation killed between giving its new file the name and taking the
    // temporary's name away left that name on the file itself; we hold the lock, so it goes.
    temporary_name(file, ".new");
    if (system_names_this_file(file.store, file.temporary)) {
        system_drop_temporary(file.store, file.temporary);
    }
    // (A temporary that a killed run left is taken over and removed either way.)
    if (take_temporary(file) != 0) {
        return 0;
    }
    int32_t names = 1;
    if (system_name_count(file.store, names) != 0 || names > 1 || !system_make_like(file.store)) {
        system_drop_temporary(file.store, file.temporary);
        return 0;
    }
    file.rewrite = Rewrite::REPLACE;
    return copy_prefix(file);
}

// A first creation, through a symbolic link that names no file the file it names; where
// that directory takes no new file, the new file takes the link's place.
int32_t update_begin_creation(RecordFile& file) {
    if (!system_follow_links(file.name, file.target)) {
        std::memcpy(file.target, file.name, static_cast<size_t>(file.name_length) + 1);
    }
    int32_t status = take_temporary(file);
    if (status != 0 && std::strcmp(file.target, file.name) != 0) {
        std::memcpy(file.target, file.name, static_cast<size_t>(file.name_length) + 1);
        status = take_temporary(file);
    }
    if (status != 0) {
        return status;
    }
    file.rewrite = Rewrite::CREATE;
    return 0;
}

// Puts what was written in place of the old contents; placed is false for a first
// creation that found a file of the name there already.
int32_t update_finish(RecordFile& file, bool& placed) {
    placed = true;
    if (file.rewrite == Rewrite::IN_PLACE) {
        // What is held back goes over the old bytes, and the old bytes past the new end go.
        int32_t status = write_held(file);
        if (status == 0) {
            status = system_cut(file.store, file.position);
        }
        if (status == 0) {
            status = system_flush(file.store, StoreHandle::OPEN_FILE);
        }
        return status != 0 ? status : system_share_publish(file.name);
    }
    int32_t status = system_flush(file.store, StoreHandle::NEW_CONTENTS);
    if (status != 0) {
        return status;
    }
    if (file.rewrite == Rewrite::REPLACE) {
        status = system_replace(file.store, file.temporary, file.target);
        return status != 0 ? status : system_share_publish(file.name);
    }
    // A first creation: the new file may take the name only if no file has it by then.
    const bool locked = system_share_lock(file.share, file.store, file.name);
    status = system_place_new(file.store, file.temporary, file.target, placed);
    if (status == 0 && placed) {
        status = system_share_publish(file.name);
    }
    if (locked) {
        system_share_unlock(file.share, file.name);
    }
    if (status == 0 && !placed) {
        system_drop_temporary(file.store, file.temporary);
    }
    return status;
}

int32_t update_write(RecordFile& file, const char* bytes, int32_t length) {
    if (file.rewrite == Rewrite::IN_PLACE) {
        return write_in_place(file, bytes, length);
    }
    // A created file takes the records itself; any other rewrite, its new contents.
    const StoreHandle which = file.rewrite == Rewrite::NONE ? StoreHandle::OPEN_FILE : StoreHandle::NEW_CONTENTS;
    return system_append(file.store, which, bytes, length);
}

void update_abandon(RecordFile& file) {
    if (file.rewrite == Rewrite::REPLACE || file.rewrite == Rewrite::CREATE) {
        system_drop_temporary(file.store, file.temporary);
    }
    file.rewrite = Rewrite::NONE;
    file.held = 0;
}
