#include "io/record_file.hpp"

#include <cstring>

#include "io/file_update.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

constexpr char CONTROL_Z = 26;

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

// Opens file.name for its records, at the first.
int32_t open_named(RecordFile& file) {
    const int32_t status = update_open(file);
    if (status == 0) {
        file.is_open = true;
        reset_transfer_state(file);
    }
    return status;
}

// A rewrite that cannot be finished: the new file goes, the old one stays as it was.
[[noreturn]] void fail(RecordFile& file, int32_t status, FileStatement statement) {
    update_abandon(file);
    report_file_error(status, statement, file_name(file));
}

// Puts the rewrite in place; afterwards the file is the new one, positioned after its
// last record, unless keep_using is false.
void put_in_place(RecordFile& file, FileStatement statement, bool keep_using) {
    bool placed = true;
    const int32_t status = update_finish(file, placed);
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

// Reads of the store, counted for the tests: a record costs the reads of its own bytes.
int64_t read_count = 0;

int32_t read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    ++read_count;
    return system_read_at(file.store, offset, bytes, capacity, got);
}

// Ctrl-Z bytes at the very end are the old end-of-file mark, not data, however many:
// they are found by reading back from the end one buffer at a time.
bool find_data_end(RecordFile& file) {
    int64_t end = 0;
    if (system_size(file.store, end) != 0) {
        return false;
    }
    while (end > 0) {
        const int64_t from = end > FILE_BUFFER_CAPACITY ? end - FILE_BUFFER_CAPACITY : 0;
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

enum class Fill : uint8_t { READ, SHRUNK, FAILED };

// Makes the buffer hold the byte at the position; the caller keeps within data_end.
Fill fill_buffer(RecordFile& file) {
    const int64_t at = file.position - file.buffer_offset;
    if (file.buffer_length > 0 && at >= 0 && at < file.buffer_length) {
        return Fill::READ;
    }
    const int64_t left = file.data_end - file.position;
    const int32_t wanted = left < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(left) : FILE_BUFFER_CAPACITY;
    int32_t got = 0;
    if (read_at(file, file.position, file.buffer, wanted, got) != 0) {
        return Fill::FAILED;
    }
    if (got <= 0) {
        // The file shrank under us: what is left is the end.
        file.data_end = file.position;
        return Fill::SHRUNK;
    }
    file.buffer_offset = file.position;
    file.buffer_length = got;
    return Fill::READ;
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
    const int32_t status = update_begin_creation(file);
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
    // Only the bytes before a CR are the record's, and of those the first RECORD_CAPACITY;
    // the rest streams past through the buffer to the line feed, however far that is.
    static char visible[RECORD_CAPACITY];
    int32_t length = 0;
    bool hidden = false;
    while (file.position < file.data_end) {
        const Fill fill = fill_buffer(file);
        if (fill == Fill::FAILED) {
            return outcome(file, STATUS_SYSTEM_ERROR, returns);
        }
        if (fill == Fill::SHRUNK) {
            break;
        }
        const char* from = file.buffer + (file.position - file.buffer_offset);
        const int64_t buffered = file.buffer_offset + file.buffer_length - file.position;
        const int64_t left = file.data_end - file.position;
        const auto available = static_cast<size_t>(buffered < left ? buffered : left);
        const auto* line_feed = static_cast<const char*>(std::memchr(from, '\n', available));
        const size_t part = line_feed != nullptr ? static_cast<size_t>(line_feed - from) : available;
        if (!hidden) {
            const auto* carriage_return = static_cast<const char*>(std::memchr(from, '\r', part));
            hidden = carriage_return != nullptr;
            const size_t shown = hidden ? static_cast<size_t>(carriage_return - from) : part;
            const auto room = static_cast<size_t>(RECORD_CAPACITY - length);
            const size_t kept = shown < room ? shown : room;
            std::memcpy(visible + length, from, kept);
            length += static_cast<int32_t>(kept);
        }
        file.position += static_cast<int64_t>(part);
        if (line_feed != nullptr) {
            ++file.position;
            break;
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
        const Fill fill = fill_buffer(file);
        if (fill == Fill::FAILED) {
            return -STATUS_SYSTEM_ERROR;
        }
        if (fill == Fill::SHRUNK) {
            break;
        }
        const int64_t buffered = file.buffer_offset + file.buffer_length - file.position;
        const int64_t left = file.data_end - file.position;
        int64_t part = buffered < left ? buffered : left;
        part = part < capacity - length ? part : capacity - length;
        std::memcpy(bytes + length, file.buffer + (file.position - file.buffer_offset), static_cast<size_t>(part));
        length += static_cast<int32_t>(part);
        file.position += part;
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
        const int32_t status = update_begin_rewrite(file);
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
    const int32_t status = update_write(file, line, length);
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
    update_unlock(file);
    const int32_t status = system_close(file.store);
    if (status != 0) {
        report_file_error(status, FileStatement::CLOSE, file_name(file));
    }
}
