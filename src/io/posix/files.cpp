// The record-file store on a POSIX file system: open, read and write by descriptor,
// a rename to replace a file, link() for a first creation. What differs between the
// POSIX systems is in posix/system/; the lock of an update and what other programs see
// of the files in posix/sharing.cpp (web/sharing.cpp in a browser).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/path.hpp"
#include "io/posix/store.hpp"
#include "io/posix/write_all.hpp"
#include "io/system.hpp"

namespace {

// Symbolic links followed from a name to its file, as many as the system follows.
constexpr int32_t LINK_LIMIT = 40;
// A killed rewrite's temporary, taken over: rounds while others drop it meanwhile.
constexpr int32_t TAKE_LIMIT = 100000;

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

int fd_of(PosixFile& file, StoreHandle which) { return which == StoreHandle::OPEN_FILE ? file.fd : file.new_fd; }

// The directory part of a path, "." when it has none.
void directory_of(const char* path, char* directory) {
    const int32_t base = base_name_offset(path);
    if (base == 0) {
        std::strcpy(directory, ".");
        return;
    }
    const size_t length = base == 1 ? 1 : static_cast<size_t>(base - 1);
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

void close_file(PosixFile& file) {
    if (file.has_file) {
        close(file.fd);
        file.has_file = false;
    }
}

void close_new(PosixFile& file) {
    if (file.has_new) {
        close(file.new_fd);
        file.has_new = false;
    }
}

// The new contents become the file.
void new_is_the_file(PosixFile& file) {
    close_file(file);
    file.fd = file.new_fd;
    file.has_file = true;
    file.has_new = false;
}

// A file growing past the process's size limit must fail with EFBIG instead of
// killing the program, so SIGXFSZ is ignored while the file grows (and only then: a
// command run at a pause inherits what is set).
void ignore_size_signal(struct sigaction& previous) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
}

void restore_size_signal(const struct sigaction& previous) { sigaction(SIGXFSZ, &previous, nullptr); }

// Every byte or the errno of the failure; at the offset, or at the file's own position
// when it is negative. A file that would block fails.
int write_file(int fd, const char* bytes, int64_t length, int64_t offset = -1) {
    struct sigaction previous {};
    ignore_size_signal(previous);
    const int error = write_all(fd, bytes, length, offset, WhenBusy::FAIL);
    restore_size_signal(previous);
    return error;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool copy_path(const char* from, char* to) {
    const size_t length = std::strlen(from);
    if (length > FILE_NAME_CAPACITY) {
        return false;
    }
    std::memcpy(to, from, length + 1);
    return true;
}

// A symbolic link that names no file.
bool names_nothing(const char* path) {
    struct stat status {};
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode) && stat(path, &status) != 0 && errno == ENOENT;
}

// The permissions a plain creation would give, except that the owner can always read
// and write: a mask that takes those away (a new process under emscripten starts with
// 0777) would leave a file that not even the program that wrote it could open again.
bool give_creation_mode(int fd) {
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, (0666 & ~mask) | 0600) == 0;
}

// The temporary of the one name, taken under its own lock: one that a killed run left
// is truncated and used again, so they never pile up. -1 when the name cannot be had
// so (no locks here, or a file there that is not a plain temporary).
int take_leftover(const char* path) {
    for (int32_t round = 0; round < TAKE_LIMIT; ++round) {
        bool created = true;
        int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = open(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                continue;
            }
        }
        if (fd < 0) {
            return -1;
        }
        // Never a file with another name: that may be the very file whose lock we hold,
        // and its lock would wait for us for ever.
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1) {
            close(fd);
            return -1;
        }
        if (!posix_lock(fd, true)) {
            if (created) {
                unlink(path);
            }
            close(fd);
            return -1;
        }
        struct stat named {};
        if (fstat(fd, &opened) != 0 || lstat(path, &named) != 0 || !same_file(opened, named)) {
            // Its holder put it in place or dropped it while we waited.
            close(fd);
            continue;
        }
        if (opened.st_nlink != 1) {
            close(fd);
            return -1;
        }
        if (opened.st_uid != geteuid()) {
            // Another player's leftover, unused since we hold its lock: made anew as ours.
            const bool removed = unlink(path) == 0;
            close(fd);
            if (!removed) {
                return -1;
            }
            continue;
        }
        if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
            unlink(path);
            close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

}  // namespace

bool posix_lock(int fd, bool wait) {
    while (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool system_is_separator(char c) { return c == '/'; }

bool system_file_exists(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0;
}

bool system_follow_links(const char* path, char* target) {
    static char link_text[FILE_NAME_CAPACITY + 1];
    if (!copy_path(path, target)) {
        return false;
    }
    for (int32_t hop = 0; hop < LINK_LIMIT; ++hop) {
        struct stat status {};
        if (lstat(target, &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        const ssize_t length = readlink(target, link_text, FILE_NAME_CAPACITY);
        if (length <= 0 || length >= FILE_NAME_CAPACITY) {
            return false;
        }
        link_text[length] = '\0';
        // A relative link counts from the directory that holds it.
        size_t kept = 0;
        const char* slash = std::strrchr(target, '/');
        if (link_text[0] != '/' && slash != nullptr) {
            kept = static_cast<size_t>(slash - target) + 1;
        }
        if (kept + static_cast<size_t>(length) > FILE_NAME_CAPACITY) {
            return false;
        }
        std::memcpy(target + kept, link_text, static_cast<size_t>(length) + 1);
    }
    return false;
}

uint32_t system_process_mark() { return static_cast<uint32_t>(getpid()); }

int32_t system_open(StoreState& store, const char* path, bool read, bool write) {
    PosixFile& file = posix_file(store);
    // Only a plain file holds records: a FIFO or a device would block the open or the
    // reads for ever, so they are refused before they are opened (and, should one take
    // the name meanwhile, after: the opens do not block and take no terminal).
    struct stat named {};
    if (stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
        return STATUS_ACCESS_REFUSED;
    }
    const int access = read && write ? O_RDWR : read ? O_RDONLY : O_WRONLY;
    const int fd = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return open_status(errno);
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return STATUS_ACCESS_REFUSED;
    }
    file.fd = fd;
    file.has_file = true;
    return 0;
}

int32_t system_create(StoreState& store, const char* path) {
    PosixFile& file = posix_file(store);
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return open_status(errno);
    }
    file.fd = fd;
    file.has_file = true;
    return 0;
}

int32_t system_take_temporary(StoreState& store, const char* path, bool reuse) {
    PosixFile& file = posix_file(store);
    int fd = -1;
    if (reuse) {
        fd = take_leftover(path);
        if (fd < 0) {
            return STATUS_FILE_EXISTS;
        }
    } else {
        fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return open_status(errno);
        }
        // The lock is taken before the new file can have the target's name, so that it
        // passes over with it.
        (void)posix_lock(fd, false);
    }
    if (!give_creation_mode(fd)) {
        const int32_t status = open_status(errno);
        unlink(path);
        close(fd);
        return status;
    }
    file.new_fd = fd;
    file.has_new = true;
    return 0;
}

bool system_names_this_file(StoreState& store, const char* path) {
    struct stat opened {};
    struct stat named {};
    return fstat(posix_file(store).fd, &opened) == 0 && stat(path, &named) == 0 && same_file(opened, named);
}

int32_t system_name_count(StoreState& store, int32_t& count) {
    struct stat status {};
    if (fstat(posix_file(store).fd, &status) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    count = static_cast<int32_t>(status.st_nlink);
    return 0;
}

// The new file gets the old one's owner and group, or at least its group (the player
// then owns it, and whoever shares the table through its group can still write it),
// and its mode bits.
bool system_make_like(StoreState& store) {
    PosixFile& file = posix_file(store);
    struct stat old {};
    if (fstat(file.fd, &old) != 0) {
        return false;
    }
    // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
    if (fchown(file.new_fd, old.st_uid, old.st_gid) != 0 &&
        fchown(file.new_fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        return false;
    }
    return fchmod(file.new_fd, old.st_mode & 07777) == 0;
}

int32_t system_size(StoreState& store, int64_t& size) {
    struct stat status {};
    if (fstat(posix_file(store).fd, &status) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    size = status.st_size;
    return 0;
}

int32_t system_read_at(StoreState& store, int64_t offset, char* bytes, int32_t capacity, int32_t& got) {
    // A read may give fewer bytes than asked short of the end: read on until the end.
    got = 0;
    while (got < capacity) {
        const ssize_t done =
            pread(posix_file(store).fd, bytes + got, static_cast<size_t>(capacity - got), offset + got);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return STATUS_SYSTEM_ERROR;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<int32_t>(done);
    }
    return 0;
}

int32_t system_append(StoreState& store, StoreHandle which, const char* bytes, int64_t length) {
    const int error = write_file(fd_of(posix_file(store), which), bytes, length);
    return error == 0 ? 0 : write_status(error);
}

int32_t system_write_over(StoreState& store, int64_t offset, const char* bytes, int64_t length) {
    const int error = write_file(posix_file(store).fd, bytes, length, offset);
    return error == 0 ? 0 : write_status(error);
}

int32_t system_reserve(StoreState& store, int64_t size) {
    const int fd = posix_file(store).fd;
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    if (size <= now.st_size) {
        return 0;
    }
    struct sigaction previous {};
    ignore_size_signal(previous);
    const int error = posix_reserve(fd, now.st_size, size - now.st_size);
    restore_size_signal(previous);
    if (error != ENOSPC && error != EDQUOT && error != EFBIG) {
        // Any other failure (no such call on this file system): the write finds out.
        return 0;
    }
    if (ftruncate(fd, now.st_size) != 0) {
        // The old records stay whole either way; at worst zero bytes follow them.
    }
    return STATUS_NO_SPACE;
}

int32_t system_cut(StoreState& store, int64_t size) {
    return ftruncate(posix_file(store).fd, size) == 0 ? 0 : write_status(errno);
}

int32_t system_flush(StoreState& store, StoreHandle which) {
    const int error = posix_full_flush(fd_of(posix_file(store), which));
    return error == 0 ? 0 : write_status(error);
}

int32_t system_replace(StoreState& store, const char* temporary, const char* target) {
    PosixFile& file = posix_file(store);
    if (rename(temporary, target) != 0) {
        return write_status(errno);
    }
    sync_directory_of(target);
    // The old file goes, and with it the lock on it: waiters find the new name and reopen.
    new_is_the_file(file);
    return 0;
}

// Gives the new file the target's name without replacing a file that has it already.
int32_t system_place_new(StoreState& store, const char* temporary, const char* target, bool& placed) {
    PosixFile& file = posix_file(store);
    placed = true;
    if (link(temporary, target) == 0) {
        unlink(temporary);
    } else {
        const int error = errno;
        if (error == EEXIST) {
            if (!names_nothing(target)) {
                placed = false;
                return 0;
            }
            // A symbolic link that names no file: the new file takes its place.
        } else if (posix_no_hard_links(error)) {
            // No hard links on this file system: an existence check and a rename instead.
            if (access(target, F_OK) == 0) {
                placed = false;
                return 0;
            }
        } else {
            return write_status(error);
        }
        if (rename(temporary, target) != 0) {
            return write_status(errno);
        }
    }
    sync_directory_of(target);
    new_is_the_file(file);
    return 0;
}

void system_drop_temporary(StoreState& store, const char* temporary) {
    // Unlinked before the lock goes, so a waiter finds it gone and makes its own.
    unlink(temporary);
    close_new(posix_file(store));
}

int32_t system_close(StoreState& store) {
    PosixFile& file = posix_file(store);
    close_new(file);
    if (!file.has_file) {
        return 0;
    }
    file.has_file = false;
    if (close(file.fd) != 0 && errno != EINTR) {
        return write_status(errno);
    }
    return 0;
}
