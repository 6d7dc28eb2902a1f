#include "io/record_file.hpp"

#include <cstring>

#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

constexpr char CONTROL_Z = 26;
// A record is read up to its line feed, but never further than this: a line longer
// than any real file holds (gigabytes without a line end, say) is taken as the last
// record, with its first bytes as usual, and the rest of the file is not data.
constexpr int64_t RECORD_SCAN_LIMIT = 65536;
// How far back from the end Ctrl-Z bytes are looked for.
constexpr int64_t CONTROL_Z_SCAN_LIMIT = 65536;

Text file_name(const RecordFile& file) { return Text(file.name, file.name_length); }

// The name as a NUL-terminated path; false when it does not fit.
bool copy_name(Text name, char* path) {
    if (name.length > FILE_NAME_CAPACITY) {
        return false;
    }
    std::memcpy(path, name.bytes, static_cast<size_t>(name.length));
    path[name.length] = '\0';
    return true;
}

// Another process replacing the file between our open and our lock makes us open
// again; each round means someone else finished an update, so as many rounds as
// games finish together may be needed (a waiter that gave up early would rewrite old
// contents and lose the wins in between). The limit only stops a file system that
// never shows the same file twice.
constexpr int32_t REOPEN_LIMIT = 100000;
// Fresh names tried for a temporary when the usual one cannot be had.
constexpr int32_t TEMPORARY_TRIES = 1000;

void reset_transfer_state(RecordFile& file) {
    file.writing = false;
    file.rewrite = Rewrite::NONE;
    file.held = 0;
    file.position = 0;
    file.data_end = 0;
    file.data_end_known = false;
    file.buffer_offset = 0;
    file.buffer_length = 0;
}

void invalidate_buffer(RecordFile& file) {
    file.buffer_length = 0;
    file.data_end_known = false;
}

// The new contents go, and held-back bytes with them: the old file stays as it was.
void abandon(RecordFile& file) {
    if (file.rewrite == Rewrite::REPLACE || file.rewrite == Rewrite::CREATE) {
        system_drop_temporary(file.store, file.temporary);
    }
    file.rewrite = Rewrite::NONE;
    file.held = 0;
}

// A rewrite that cannot be finished: the new file goes, the old one stays as it was.
[[noreturn]] void fail(RecordFile& file, int32_t status, FileStatement statement) {
    abandon(file);
    report_file_error(status, statement, file_name(file));
}

void unlock(RecordFile& file) {
    if (file.locked) {
        system_share_unlock(file.store, file.name);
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

// Opens file.name, with write access under the update's lock; on failure returns the
// status with nothing open. A lock by name is taken first, so that no writer holds the
// file while it waits (that could keep the holder from replacing it); a lock of the
// open file comes after the open, and then the file may have been replaced meanwhile.
int32_t open_named(RecordFile& file) {
    system_share_refresh(file.name);
    const bool lock_first = system_share_lock_before_open();
    for (int32_t round = 0;; ++round) {
        file.locked = lock_first && system_share_lock(file.store, file.name);
        const int32_t status = open_with_fallback(file);
        if (status != 0) {
            unlock(file);
            return status;
        }
        if (!file.can_write) {
            unlock(file);
        } else if (!lock_first) {
            file.locked = system_share_lock(file.store, file.name);
            // The one we hold may be the old contents, which another process's rewrite
            // put a new file in place of while we waited.
            if (file.locked && round < REOPEN_LIMIT && !system_names_this_file(file.store, file.name)) {
                unlock(file);
                (void)system_close(file.store);
                continue;
            }
        }
        file.is_open = true;
        reset_transfer_state(file);
        return 0;
    }
}

// "dir/.base" and the suffix, for the target "dir/base".
void temporary_name(RecordFile& file, Text suffix) {
    const int32_t length = static_cast<int32_t>(std::strlen(file.target));
    int32_t base = length;
    while (base > 0 && !system_is_separator(file.target[base - 1])) {
        --base;
    }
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
    int64_t copied = 0;
    while (copied < file.position) {
        const int64_t wanted = file.position - copied;
        const int32_t chunk = wanted < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(wanted) : FILE_BUFFER_CAPACITY;
        int32_t got = 0;
        if (system_read_at(file.store, copied, file.buffer, chunk, got) != 0 || got <= 0) {
            return STATUS_SYSTEM_ERROR;
        }
        const int32_t status = system_append(file.store, StoreHandle::NEW_CONTENTS, file.buffer, got);
        if (status != 0) {
            return status;
        }
        copied += got;
    }
    invalidate_buffer(file);
    return 0;
}

// A rewrite of the open file. New contents replace it where they lose nothing of it:
// the file is the target that the name leads to, has no other names, the system's
// rename replaces in one step, the directory takes a new file and the new one can
// keep the old one's owner or group and mode. Otherwise the rewrite goes over the old
// bytes under the same lock: never worse than a plain rewrite, and as good as one write.
int32_t begin_replacement(RecordFile& file) {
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
    if (system_name_count(file.store, names) != 0 || names > 1 || !system_replace_is_atomic() ||
        !system_make_like(file.store)) {
        system_drop_temporary(file.store, file.temporary);
        return 0;
    }
    file.rewrite = Rewrite::REPLACE;
    return copy_prefix(file);
}

// A first creation, through a symbolic link that names no file the file it names; where
// that directory takes no new file, the new file takes the link's place.
int32_t begin_creation(RecordFile& file) {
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

// Puts what was written in place of the old contents; placed is false for a first
// creation that found a file of the name there already.
int32_t finish_rewrite(RecordFile& file, bool& placed) {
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
    const bool locked = system_share_lock(file.store, file.name);
    status = system_place_new(file.store, file.temporary, file.target, placed);
    if (status == 0 && placed) {
        status = system_share_publish(file.name);
    }
    if (locked) {
        system_share_unlock(file.store, file.name);
    }
    if (status == 0 && !placed) {
        system_drop_temporary(file.store, file.temporary);
    }
    return status;
}

// Puts the rewrite in place; afterwards the file is the new one, positioned after its
// last record, unless keep_using is false.
void put_in_place(RecordFile& file, FileStatement statement, bool keep_using) {
    bool placed = true;
    const int32_t status = finish_rewrite(file, placed);
    if (status != 0) {
        fail(file, status, statement);
    }
    if (placed && file.rewrite != Rewrite::IN_PLACE) {
        // The new contents are the file from now on.
        file.can_read = true;
        file.can_write = true;
    }
    file.rewrite = Rewrite::NONE;
    invalidate_buffer(file);
    if (!placed && keep_using) {
        // Someone else created the file first: theirs is the one used.
        const int32_t reopened = open_named(file);
        if (reopened != 0) {
            report_file_error(reopened, FileStatement::OPEN, file_name(file));
        }
    }
}

// A write is over once a read or rewind follows it.
void end_writing(RecordFile& file, FileStatement statement) {
    if (file.rewrite != Rewrite::NONE) {
        put_in_place(file, statement, true);
    }
    file.writing = false;
}

// Reads of the store, counted for the tests: the work of a read is bounded.
int64_t read_count = 0;

int32_t read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    ++read_count;
    return system_read_at(file.store, offset, bytes, capacity, got);
}

bool find_data_end(RecordFile& file) {
    int64_t end = 0;
    if (system_size(file.store, end) != 0) {
        return false;
    }
    // Ctrl-Z bytes at the very end are the old end-of-file mark, not data. They are
    // looked for only so far back: a longer run is data up to the part looked at.
    const int64_t lowest = end > CONTROL_Z_SCAN_LIMIT ? end - CONTROL_Z_SCAN_LIMIT : 0;
    while (end > lowest) {
        const int64_t from = end - lowest > FILE_BUFFER_CAPACITY ? end - FILE_BUFFER_CAPACITY : lowest;
        int32_t got = 0;
        if (read_at(file, from, file.buffer, static_cast<int32_t>(end - from), got) != 0 || got != end - from) {
            return false;
        }
        int32_t k = got;
        while (k > 0 && file.buffer[k - 1] == CONTROL_Z) {
            --k;
        }
        end = from + k;
        if (k > 0) {
            break;
        }
    }
    file.buffer_length = 0;
    file.data_end = end;
    file.data_end_known = true;
    return true;
}

// The byte at the position, -1 after a read error, -2 where the file ended early;
// the caller keeps within data_end.
int32_t next_byte(RecordFile& file) {
    const int64_t at = file.position - file.buffer_offset;
    if (file.buffer_length == 0 || at < 0 || at >= file.buffer_length) {
        const int64_t left = file.data_end - file.position;
        const int32_t wanted = left < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(left) : FILE_BUFFER_CAPACITY;
        int32_t got = 0;
        if (read_at(file, file.position, file.buffer, wanted, got) != 0) {
            return -1;
        }
        if (got == 0) {
            // The file shrank under us: what is left is the end.
            file.data_end = file.position;
            return -2;
        }
        file.buffer_offset = file.position;
        file.buffer_length = got;
    }
    const unsigned char byte = static_cast<unsigned char>(file.buffer[file.position - file.buffer_offset]);
    ++file.position;
    return byte;
}

int32_t outcome(RecordFile& file, int32_t status, ReadReturns returns) {
    if (status == STATUS_END_OF_FILE) {
        if (returns == RETURN_NONE) {
            report_file_error(status, FileStatement::READ, file_name(file));
        }
        return -1;
    }
    if (returns != RETURN_END_AND_ERROR) {
        report_file_error(status, FileStatement::READ, file_name(file));
    }
    return status;
}

}  // namespace

bool file_exists(Text name) {
    static char path[FILE_NAME_CAPACITY + 1];
    if (!copy_name(name, path)) {
        return false;
    }
    system_share_refresh(path);
    return system_file_exists(path);
}

bool open_existing(RecordFile& file, Text name, int32_t& status) {
    close_file(file);
    if (!copy_name(name, file.name)) {
        status = STATUS_FILE_NOT_FOUND;
        return false;
    }
    file.name_length = name.length;
    status = open_named(file);
    return status == 0;
}

void open_existing(RecordFile& file, Text name) {
    int32_t status = 0;
    if (!open_existing(file, name, status)) {
        report_file_error(status, FileStatement::OPEN, name);
    }
}

void create_file(RecordFile& file, Text name) {
    close_file(file);
    if (!copy_name(name, file.name)) {
        report_file_error(STATUS_SYSTEM_ERROR, FileStatement::OPEN, name);
    }
    file.name_length = name.length;
    system_share_refresh(file.name);
    const int32_t status = system_create(file.store, file.name);
    if (status != 0) {
        report_file_error(status, FileStatement::OPEN, name);
    }
    file.is_open = true;
    file.can_read = true;
    file.can_write = true;
    file.locked = false;
    reset_transfer_state(file);
    // A freshly created file has nothing to cut.
    file.writing = true;
}

void create_missing_file(RecordFile& file, Text name) {
    close_file(file);
    if (!copy_name(name, file.name)) {
        report_file_error(STATUS_SYSTEM_ERROR, FileStatement::OPEN, name);
    }
    file.name_length = name.length;
    reset_transfer_state(file);
    file.locked = false;
    // A first creation: the new file waits under a temporary name and takes its own at close.
    const int32_t status = begin_creation(file);
    if (status != 0) {
        report_file_error(status, FileStatement::OPEN, name);
    }
    file.is_open = true;
    file.can_read = false;
    file.can_write = true;
    file.writing = true;
}

int32_t read_record(RecordFile& file, ReadLayout layout, ReadReturns returns) {
    if (!file.is_open) {
        return outcome(file, STATUS_SYSTEM_ERROR, returns);
    }
    if (file.writing) {
        end_writing(file, FileStatement::READ);
    }
    if (!file.can_read || (!file.data_end_known && !find_data_end(file))) {
        return outcome(file, STATUS_SYSTEM_ERROR, returns);
    }
    if (file.position >= file.data_end) {
        return outcome(file, STATUS_END_OF_FILE, returns);
    }
    // Only the bytes before a CR are the record's; a long record keeps its first RECORD_CAPACITY.
    static char visible[RECORD_CAPACITY];
    int32_t length = 0;
    bool hidden = false;
    const int64_t scan_end = file.position + RECORD_SCAN_LIMIT;
    while (file.position < file.data_end) {
        if (file.position == scan_end) {
            file.data_end = file.position;
            break;
        }
        const int32_t byte = next_byte(file);
        if (byte == -1) {
            return outcome(file, STATUS_SYSTEM_ERROR, returns);
        }
        if (byte == -2 || byte == '\n') {
            break;
        }
        if (byte == '\r') {
            hidden = true;
        } else if (!hidden && length < RECORD_CAPACITY) {
            visible[length++] = static_cast<char>(byte);
        }
    }
    if (!parse_record(visible, length, layout)) {
        return outcome(file, STATUS_BAD_INTEGER, returns);
    }
    return 0;
}

int32_t read_file_bytes(RecordFile& file, char* bytes, int32_t capacity) {
    if (!file.is_open) {
        return -STATUS_SYSTEM_ERROR;
    }
    if (file.writing) {
        end_writing(file, FileStatement::READ);
    }
    if (!file.can_read || (!file.data_end_known && !find_data_end(file))) {
        return -STATUS_SYSTEM_ERROR;
    }
    int32_t length = 0;
    while (length < capacity && file.position < file.data_end) {
        const int32_t byte = next_byte(file);
        if (byte == -1) {
            return -STATUS_SYSTEM_ERROR;
        }
        if (byte == -2) {
            break;
        }
        bytes[length++] = static_cast<char>(byte);
    }
    return length;
}

void write_file_record(RecordFile& file, Layout layout) {
    if (!file.is_open) {
        report_file_error(STATUS_WRITE_REFUSED, FileStatement::WRITE, file_name(file));
    }
    if (!file.can_write) {
        fail(file, STATUS_WRITE_REFUSED, FileStatement::WRITE);
    }
    if (!file.writing) {
        // The first write after an open, read or rewind cuts the file here.
        const int32_t status = begin_replacement(file);
        if (status != 0) {
            fail(file, status, FileStatement::WRITE);
        }
        invalidate_buffer(file);
        file.writing = true;
    }
    static Record record;
    build_record(layout, record);
    static char line[RECORD_CAPACITY + 2];
    std::memcpy(line, record.bytes, static_cast<size_t>(record.length));
    line[record.length] = '\r';
    line[record.length + 1] = '\n';
    const int32_t length = record.length + 2;
    int32_t status = 0;
    if (file.rewrite == Rewrite::IN_PLACE) {
        status = write_in_place(file, line, length);
    } else {
        const StoreHandle which = file.rewrite == Rewrite::NONE ? StoreHandle::OPEN_FILE : StoreHandle::NEW_CONTENTS;
        status = system_append(file.store, which, line, length);
    }
    if (status != 0) {
        fail(file, status, FileStatement::WRITE);
    }
    file.position += length;
    invalidate_buffer(file);
}

void rewind_file(RecordFile& file) {
    if (!file.is_open) {
        return;
    }
    if (file.writing) {
        end_writing(file, FileStatement::REWIND);
    }
    file.position = 0;
    file.buffer_length = 0;
}

int64_t file_read_count() { return read_count; }

void close_file(RecordFile& file) {
    if (!file.is_open) {
        return;
    }
    if (file.rewrite != Rewrite::NONE) {
        put_in_place(file, FileStatement::CLOSE, false);
    }
    file.is_open = false;
    file.writing = false;
    unlock(file);
    const int32_t status = system_close(file.store);
    if (status != 0) {
        report_file_error(status, FileStatement::CLOSE, file_name(file));
    }
}
