// The record-file store on a POSIX file system: a temporary beside the file and
// rename (or link, for a first creation) to replace it; the lock of an update and
// what other programs see of the files come from posix/file_sharing.hpp.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/posix/file_sharing.hpp"
#include "io/record_file.hpp"
#include "io/system.hpp"

namespace {

// Another process replacing the file between our open and our lock makes us open
// again; each round means someone else finished an update, so a few always suffice.
constexpr int32_t REOPEN_LIMIT = 64;

int fd_of(int64_t handle) { return static_cast<int>(handle); }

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

void close_quietly(int64_t& handle) {
    if (handle >= 0) {
        close(fd_of(handle));
        handle = -1;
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
    int error = 0;
    while (length > 0) {
        const ssize_t done = write(fd, bytes, static_cast<size_t>(length));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            error = done < 0 ? errno : ENOSPC;
            break;
        }
        bytes += done;
        length -= done;
    }
    sigaction(SIGXFSZ, &previous, nullptr);
    return error;
}

bool still_named(const RecordFile& file) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd_of(file.handle), &opened) != 0 || stat(file.name, &named) != 0) {
        return false;
    }
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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

// The new file of a rewrite: the same permissions as the old one, holding the
// records before the current position.
int32_t begin_replacement(RecordFile& file) {
    const int new_fd = make_new_file(file);
    if (new_fd < 0) {
        return write_status(errno);
    }
    file.new_handle = new_fd;
    struct stat old {};
    if (fstat(fd_of(file.handle), &old) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
    if (fchown(new_fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed unless privileged: the new file then belongs to whoever plays.
    }
    if (fchmod(new_fd, old.st_mode & 07777) != 0) {
        return write_status(errno);
    }
    sharing_lock_new_file(file, new_fd);
    int64_t copied = 0;
    while (copied < file.position) {
        const int64_t wanted = file.position - copied;
        const size_t chunk = wanted < FILE_BUFFER_CAPACITY ? static_cast<size_t>(wanted) : FILE_BUFFER_CAPACITY;
        const ssize_t got = pread(fd_of(file.handle), file.buffer, chunk, copied);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return STATUS_SYSTEM_ERROR;
        }
        const int error = write_all(new_fd, file.buffer, got);
        if (error != 0) {
            return write_status(error);
        }
        copied += got;
    }
    return 0;
}

// The new file of a first creation, with the permissions a plain creation would give,
// except that its owner can always read and write it: a mask that takes those away
// (a new process under emscripten starts with 0777) would leave a file that not even
// the program that wrote it could open again.
int32_t begin_creation(RecordFile& file) {
    const int new_fd = make_new_file(file);
    if (new_fd < 0) {
        return open_status(errno);
    }
    file.new_handle = new_fd;
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(new_fd, (0666 & ~mask) | 0600) != 0) {
        return open_status(errno);
    }
    return 0;
}

// Gives the new file its name without replacing a file that has it already.
// placed is false when a file of that name exists.
int32_t link_into_place(RecordFile& file, bool& placed) {
    placed = true;
    if (link(file.new_name, file.name) == 0) {
        unlink(file.new_name);
        return 0;
    }
    if (errno == EEXIST) {
        placed = false;
        return 0;
    }
    // No hard links on this file system (emscripten's answers EMLINK): fall back on an
    // existence check and a rename.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) {
        return write_status(errno);
    }
    if (access(file.name, F_OK) == 0) {
        placed = false;
        return 0;
    }
    if (rename(file.new_name, file.name) != 0) {
        return write_status(errno);
    }
    return 0;
}

}  // namespace

bool system_file_exists(const char* path) {
    sharing_refresh(path);
    struct stat status {};
    return stat(path, &status) == 0;
}

int32_t system_open(RecordFile& file) {
    sharing_refresh(file.name);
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
        file.handle = fd;
        file.can_read = readable;
        file.can_write = writable;
        file.locked = writable && sharing_lock(file, fd);
        // A rewrite by another process may have put a new file under the name while we
        // waited for the lock; the one we hold is then the old contents.
        if (!file.locked || round >= REOPEN_LIMIT || still_named(file)) {
            return 0;
        }
        sharing_unlock(file);
        close_quietly(file.handle);
    }
}

int32_t system_create(RecordFile& file) {
    sharing_refresh(file.name);
    const int fd = open(file.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return open_status(errno);
    }
    file.handle = fd;
    return 0;
}

int32_t system_size(RecordFile& file, int64_t& size) {
    struct stat status {};
    if (fstat(fd_of(file.handle), &status) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    size = status.st_size;
    return 0;
}

int32_t system_read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    ssize_t done = -1;
    do {
        done = pread(fd_of(file.handle), bytes, static_cast<size_t>(capacity), offset);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        return STATUS_SYSTEM_ERROR;
    }
    got = static_cast<int32_t>(done);
    return 0;
}

int32_t system_begin_rewrite(RecordFile& file) {
    const int32_t status = file.handle < 0 ? begin_creation(file) : begin_replacement(file);
    if (status != 0) {
        system_abandon(file);
    }
    return status;
}

int32_t system_write(RecordFile& file, const char* bytes, int32_t length) {
    const int error = write_all(fd_of(file.staged ? file.new_handle : file.handle), bytes, length);
    return error == 0 ? 0 : write_status(error);
}

int32_t system_put_in_place(RecordFile& file, bool& placed) {
    placed = true;
    if (fsync(fd_of(file.new_handle)) != 0) {
        return write_status(errno);
    }
    if (file.handle < 0) {
        // A first creation: the new file may take the name only if no file has it by then.
        const bool locked = sharing_lock(file, -1);
        int32_t status = link_into_place(file, placed);
        if (status == 0 && placed) {
            status = sharing_publish(file);
        }
        if (locked) {
            sharing_unlock(file);
        }
        if (status != 0) {
            return status;
        }
        if (!placed) {
            close_quietly(file.new_handle);
            unlink(file.new_name);
            return 0;
        }
    } else {
        if (rename(file.new_name, file.name) != 0) {
            return write_status(errno);
        }
        const int32_t status = sharing_publish(file);
        if (status != 0) {
            return status;
        }
        // The old file goes, and with it the lock on it: waiters find the new name and reopen.
        close_quietly(file.handle);
    }
    file.handle = file.new_handle;
    file.new_handle = -1;
    file.can_read = true;
    file.can_write = true;
    return 0;
}

void system_abandon(RecordFile& file) {
    if (file.new_handle >= 0) {
        close_quietly(file.new_handle);
        unlink(file.new_name);
    }
}

int32_t system_close(RecordFile& file) {
    sharing_unlock(file);
    close_quietly(file.new_handle);
    if (file.handle < 0) {
        return 0;
    }
    const int fd = fd_of(file.handle);
    file.handle = -1;
    if (close(fd) != 0 && errno != EINTR) {
        return write_status(errno);
    }
    return 0;
}
