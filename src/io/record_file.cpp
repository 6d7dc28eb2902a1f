#include "io/record_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/console.hpp"

namespace {

constexpr char CONTROL_Z = 26;
// Another process replacing the file between our open and our lock makes us open
// again; each round means someone else finished an update, so a few always suffice.
constexpr int32_t REOPEN_LIMIT = 64;

enum class Statement : uint8_t { OPEN, READ, WRITE, REWIND, CLOSE };

Text statement_text(Statement statement) {
    switch (statement) {
    case Statement::OPEN:
        return "OPEN";
    case Statement::READ:
        return "READ";
    case Statement::WRITE:
        return "WRITE";
    case Statement::REWIND:
        return "REWIND";
    case Statement::CLOSE:
        return "CLOSE";
    }
    return "";
}

Text status_message(int32_t status) {
    switch (status) {
    case STATUS_BAD_INTEGER:
        return "invalid integer in the record";
    case STATUS_ACCESS_REFUSED:
        return "access to the file refused";
    case STATUS_FILE_EXISTS:
        return "file already exists";
    case STATUS_FILE_NOT_FOUND:
        return "file not found";
    case STATUS_WRITE_REFUSED:
        return "writing to the file refused";
    case STATUS_NO_SPACE:
        return "no space left for the file";
    case STATUS_END_OF_FILE:
        return "end of file encountered";
    default:
        return "the system reported a file error";
    }
}

[[noreturn]] void report(int32_t status, Statement statement, Text name) {
    char code[5] = {'F', '0', '0', '0', '0'};
    int32_t rest = status;
    for (int32_t k = 4; k >= 1; --k) {
        code[k] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    console_error_report(Text(code, 5), statement_text(statement), name, status_message(status));
}

Text file_name(const RecordFile& file) { return Text(file.name, file.name_length); }

int32_t open_status(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return STATUS_FILE_NOT_FOUND;
    case EEXIST:
        return STATUS_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
        return STATUS_ACCESS_REFUSED;
    case ENOSPC:
    case EDQUOT:
        return STATUS_NO_SPACE;
    default:
        return STATUS_SYSTEM_ERROR;
    }
}

int32_t write_status(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STATUS_NO_SPACE;
    case EBADF:
    case EROFS:
    case EACCES:
    case EPERM:
        return STATUS_WRITE_REFUSED;
    default:
        return STATUS_SYSTEM_ERROR;
    }
}

// The name as a NUL-terminated path; false when it does not fit.
bool copy_name(Text name, char* path) {
    if (name.length > FILE_NAME_CAPACITY) {
        return false;
    }
    std::memcpy(path, name.bytes, static_cast<size_t>(name.length));
    path[name.length] = '\0';
    return true;
}

// The directory part of a path, "." when it has none.
void directory_of(const char* path, char* directory) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(directory, ".");
        return;
    }
    const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
    std::memcpy(directory, path, length);
    directory[length] = '\0';
}

void sync_directory_of(const char* path) {
    // Makes the new name durable; file systems that cannot sync a directory are left as they are.
    static char directory[FILE_NAME_CAPACITY + 1];
    directory_of(path, directory);
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void close_quietly(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Every byte or the errno of the failure. A file growing past the process's size
// limit must fail with EFBIG instead of killing the program, so SIGXFSZ is ignored
// meanwhile (and only meanwhile: a command run at a pause inherits what is set).
int write_all(int fd, const char* bytes, int64_t length) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
    const int error = write_fully(fd, bytes, length);
    sigaction(SIGXFSZ, &previous, nullptr);
    return error;
}

void reset_transfer_state(RecordFile& file) {
    file.writing = false;
    file.staged = false;
    file.new_fd = -1;
    file.position = 0;
    file.data_end = 0;
    file.data_end_known = false;
    file.buffer_offset = 0;
    file.buffer_length = 0;
}

// A rewrite that cannot be finished: the new file goes, the old one stays as it was.
void abandon_new_file(RecordFile& file) {
    if (file.staged) {
        close_quietly(file.new_fd);
        unlink(file.new_name);
        file.staged = false;
    }
}

[[noreturn]] void fail(RecordFile& file, int32_t status, Statement statement) {
    abandon_new_file(file);
    report(status, statement, file_name(file));
}

bool lock_exclusive(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            // No locks on this file system: go on unlocked rather than not at all.
            return false;
        }
    }
    return true;
}

bool still_named(const RecordFile& file) {
    struct stat opened {};
    struct stat named {};
    if (fstat(file.fd, &opened) != 0 || stat(file.name, &named) != 0) {
        return false;
    }
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens file.name; on failure returns the status with nothing open.
int32_t open_named(RecordFile& file) {
    for (int32_t round = 0;; ++round) {
        bool readable = true;
        bool writable = true;
        int fd = open(file.name, O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) {
            writable = false;
            fd = open(file.name, O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0 && errno != ENOENT) {
            readable = false;
            writable = true;
            fd = open(file.name, O_WRONLY | O_CLOEXEC);
        }
        if (fd < 0) {
            return open_status(errno);
        }
        file.fd = fd;
        file.can_read = readable;
        file.can_write = writable;
        file.locked = writable && lock_exclusive(fd);
        // A rewrite by another process may have put a new file under the name while we
        // waited for the lock; the one we hold is then the old contents.
        if (!file.locked || round >= REOPEN_LIMIT || still_named(file)) {
            break;
        }
        close_quietly(file.fd);
    }
    file.is_open = true;
    reset_transfer_state(file);
    return 0;
}

void invalidate_buffer(RecordFile& file) {
    file.buffer_length = 0;
    file.data_end_known = false;
}

// A temporary beside the file, in the same directory so that a rename can replace it:
// "dir/name" gets "dir/.name.XXXXXX" with the X made unique.
int make_new_file(RecordFile& file) {
    const char* slash = std::strrchr(file.name, '/');
    const size_t directory_length = slash == nullptr ? 0 : static_cast<size_t>(slash - file.name) + 1;
    const size_t base_length = static_cast<size_t>(file.name_length) - directory_length;
    char* out = file.new_name;
    std::memcpy(out, file.name, directory_length);
    out += directory_length;
    *out++ = '.';
    std::memcpy(out, file.name + directory_length, base_length);
    out += base_length;
    std::memcpy(out, ".XXXXXX", 8);
    return mkostemp(file.new_name, O_CLOEXEC);
}

// Starts the new file: a temporary beside the old one with the same permissions,
// holding the records before the current position.
void begin_new_file(RecordFile& file) {
    const int new_fd = make_new_file(file);
    if (new_fd < 0) {
        fail(file, write_status(errno), Statement::WRITE);
    }
    file.new_fd = new_fd;
    file.staged = true;
    struct stat old {};
    if (fstat(file.fd, &old) != 0) {
        fail(file, STATUS_SYSTEM_ERROR, Statement::WRITE);
    }
    // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
    if (fchown(new_fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed unless privileged: the new file then belongs to whoever plays.
    }
    if (fchmod(new_fd, old.st_mode & 07777) != 0) {
        fail(file, write_status(errno), Statement::WRITE);
    }
    if (file.locked) {
        // Taken before the new file can have a name, so the lock passes over with it.
        flock(new_fd, LOCK_EX | LOCK_NB);
    }
    int64_t copied = 0;
    while (copied < file.position) {
        const int64_t wanted = file.position - copied;
        const size_t chunk = wanted < FILE_BUFFER_CAPACITY ? static_cast<size_t>(wanted) : FILE_BUFFER_CAPACITY;
        const ssize_t got = pread(file.fd, file.buffer, chunk, copied);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            fail(file, STATUS_SYSTEM_ERROR, Statement::WRITE);
        }
        const int error = write_all(new_fd, file.buffer, got);
        if (error != 0) {
            fail(file, write_status(error), Statement::WRITE);
        }
        copied += got;
    }
    invalidate_buffer(file);
}

// A first creation: the new file waits under a temporary name and takes its own at close.
void begin_missing_file(RecordFile& file) {
    const int new_fd = make_new_file(file);
    if (new_fd < 0) {
        report(open_status(errno), Statement::OPEN, file_name(file));
    }
    file.new_fd = new_fd;
    file.staged = true;
    // The permissions a plain creation would give.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(new_fd, 0666 & ~mask) != 0) {
        fail(file, open_status(errno), Statement::OPEN);
    }
}

// Gives the new file its name without replacing a file that has it already.
// False when a file of that name exists.
bool link_into_place(RecordFile& file, Statement statement) {
    if (link(file.new_name, file.name) == 0) {
        unlink(file.new_name);
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        fail(file, write_status(errno), statement);
    }
    // No hard links on this file system: fall back on an existence check and a rename.
    if (access(file.name, F_OK) == 0) {
        return false;
    }
    if (rename(file.new_name, file.name) != 0) {
        fail(file, write_status(errno), statement);
    }
    return true;
}

// Puts the new file in place of the old one; afterwards the file is the new one,
// positioned after its last record. If keep_using is false it is closed as well.
void put_in_place(RecordFile& file, Statement statement, bool keep_using) {
    if (fsync(file.new_fd) != 0) {
        fail(file, write_status(errno), statement);
    }
    if (file.fd < 0) {
        // A first creation: the new file may take the name only if no file has it by then.
        const bool placed = link_into_place(file, statement);
        if (!placed) {
            // Someone else created the file first: theirs is the one used.
            close_quietly(file.new_fd);
            unlink(file.new_name);
        }
        file.staged = false;
        sync_directory_of(file.name);
        if (!placed) {
            if (keep_using) {
                const int32_t status = open_named(file);
                if (status != 0) {
                    report(status, Statement::OPEN, file_name(file));
                }
            }
            return;
        }
    } else {
        if (rename(file.new_name, file.name) != 0) {
            fail(file, write_status(errno), statement);
        }
        file.staged = false;
        sync_directory_of(file.name);
        // The old file goes, and with it the lock on it: waiters find the new name and reopen.
        close_quietly(file.fd);
    }
    file.fd = file.new_fd;
    file.new_fd = -1;
    file.can_read = true;
    file.can_write = true;
    invalidate_buffer(file);
}

// A write is over once a read or rewind follows it.
void end_writing(RecordFile& file, Statement statement) {
    if (file.staged) {
        put_in_place(file, statement, true);
    }
    file.writing = false;
}

bool find_data_end(RecordFile& file) {
    struct stat status {};
    if (fstat(file.fd, &status) != 0) {
        return false;
    }
    int64_t end = status.st_size;
    // Ctrl-Z bytes at the very end are the old end-of-file mark, not data.
    while (end > 0) {
        const int64_t from = end > FILE_BUFFER_CAPACITY ? end - FILE_BUFFER_CAPACITY : 0;
        const ssize_t got = pread(file.fd, file.buffer, static_cast<size_t>(end - from), from);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != end - from) {
            return false;
        }
        int32_t k = static_cast<int32_t>(got);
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

// The byte at the position, or -1 after a read error; the caller keeps within data_end.
int32_t next_byte(RecordFile& file) {
    const int64_t at = file.position - file.buffer_offset;
    if (file.buffer_length == 0 || at < 0 || at >= file.buffer_length) {
        const int64_t left = file.data_end - file.position;
        const size_t wanted = left < FILE_BUFFER_CAPACITY ? static_cast<size_t>(left) : FILE_BUFFER_CAPACITY;
        ssize_t got = -1;
        do {
            got = pread(file.fd, file.buffer, wanted, file.position);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            // The file shrank under us: what is left is the end.
            file.data_end = file.position;
            return -2;
        }
        file.buffer_offset = file.position;
        file.buffer_length = static_cast<int32_t>(got);
    }
    const unsigned char byte = static_cast<unsigned char>(file.buffer[file.position - file.buffer_offset]);
    ++file.position;
    return byte;
}

int32_t outcome(RecordFile& file, int32_t status, ReadReturns returns) {
    if (status == STATUS_END_OF_FILE) {
        if (returns == RETURN_NONE) {
            report(status, Statement::READ, file_name(file));
        }
        return -1;
    }
    if (returns != RETURN_END_AND_ERROR) {
        report(status, Statement::READ, file_name(file));
    }
    return status;
}

}  // namespace

bool file_exists(Text name) {
    static char path[FILE_NAME_CAPACITY + 1];
    if (!copy_name(name, path)) {
        return false;
    }
    struct stat status {};
    return stat(path, &status) == 0;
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
        report(status, Statement::OPEN, name);
    }
}

void create_file(RecordFile& file, Text name) {
    close_file(file);
    if (!copy_name(name, file.name)) {
        report(STATUS_SYSTEM_ERROR, Statement::OPEN, name);
    }
    file.name_length = name.length;
    const int fd = open(file.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        report(open_status(errno), Statement::OPEN, name);
    }
    file.fd = fd;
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
        report(STATUS_SYSTEM_ERROR, Statement::OPEN, name);
    }
    file.name_length = name.length;
    reset_transfer_state(file);
    file.fd = -1;
    file.locked = false;
    begin_missing_file(file);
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
        end_writing(file, Statement::READ);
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
    while (file.position < file.data_end) {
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

void write_file_record(RecordFile& file, Layout layout) {
    if (!file.is_open) {
        report(STATUS_WRITE_REFUSED, Statement::WRITE, file_name(file));
    }
    if (!file.can_write) {
        fail(file, STATUS_WRITE_REFUSED, Statement::WRITE);
    }
    if (!file.writing) {
        // The first write after an open, read or rewind cuts the file here.
        begin_new_file(file);
        file.writing = true;
    }
    static Record record;
    build_record(layout, record);
    static char line[RECORD_CAPACITY + 2];
    std::memcpy(line, record.bytes, static_cast<size_t>(record.length));
    line[record.length] = '\r';
    line[record.length + 1] = '\n';
    const int64_t length = record.length + 2;
    const int error = write_all(file.staged ? file.new_fd : file.fd, line, length);
    if (error != 0) {
        fail(file, write_status(error), Statement::WRITE);
    }
    file.position += length;
    invalidate_buffer(file);
}

void rewind_file(RecordFile& file) {
    if (!file.is_open) {
        return;
    }
    if (file.writing) {
        end_writing(file, Statement::REWIND);
    }
    file.position = 0;
    file.buffer_length = 0;
}

void close_file(RecordFile& file) {
    if (!file.is_open) {
        return;
    }
    if (file.staged) {
        put_in_place(file, Statement::CLOSE, false);
    }
    file.is_open = false;
    file.locked = false;
    file.writing = false;
    close_quietly(file.new_fd);
    if (file.fd >= 0) {
        const int fd = file.fd;
        file.fd = -1;
        if (close(fd) != 0 && errno != EINTR) {
            report(write_status(errno), Statement::CLOSE, file_name(file));
        }
    }
}
