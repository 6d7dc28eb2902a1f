// The record-file store on a POSIX file system: a temporary beside the file and
// rename (or link, for a first creation) to replace it; a rewrite in place where the
// file cannot be replaced without losing something (its other names, its group, or a
// directory that takes no new file). The lock of an update and what other programs
// see of the files come from posix/file_sharing.hpp.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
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
// again; each round means someone else finished an update, so as many rounds as
// games finish together may be needed (a waiter that gave up early would rewrite old
// contents and lose the wins in between). The limit only stops a file system that
// never shows the same file twice.
constexpr int32_t REOPEN_LIMIT = 100000;
// Symbolic links followed from a name to its file, as many as the system follows.
constexpr int32_t LINK_LIMIT = 40;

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

void close_quietly(int64_t& handle) {
    if (handle >= 0) {
        close(fd_of(handle));
        handle = -1;
    }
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

// Every byte or the errno of the failure; at the offset, or at the file's own position when it is negative.
int write_all(int fd, const char* bytes, int64_t length, int64_t offset = -1) {
    struct sigaction previous {};
    ignore_size_signal(previous);
    int error = 0;
    while (length > 0) {
        const ssize_t done = offset < 0 ? write(fd, bytes, static_cast<size_t>(length))
                                        : pwrite(fd, bytes, static_cast<size_t>(length), offset);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            error = done < 0 ? errno : ENOSPC;
            break;
        }
        bytes += done;
        length -= done;
        offset = offset < 0 ? offset : offset + done;
    }
    restore_size_signal(previous);
    return error;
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

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool still_named(const RecordFile& file) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd_of(file.handle), &opened) != 0 || stat(file.name, &named) != 0) {
        return false;
    }
    return same_file(opened, named);
}

bool copy_path(const char* from, char* to) {
    const size_t length = std::strlen(from);
    if (length > FILE_NAME_CAPACITY) {
        return false;
    }
    std::memcpy(to, from, length + 1);
    return true;
}

// Follows the symbolic links from path: target becomes the path of the file at the end
// of the chain, which need not exist. False for a loop or a path too long.
bool follow_links(const char* path, char* target) {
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

// A symbolic link that names no file.
bool names_nothing(const char* path) {
    struct stat status {};
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode) && stat(path, &status) != 0 && errno == ENOENT;
}

// "dir/.base" and the suffix for the target "dir/base".
void temporary_name(const RecordFile& file, const char* suffix, char* out) {
    const char* slash = std::strrchr(file.target, '/');
    const size_t directory_length = slash == nullptr ? 0 : static_cast<size_t>(slash - file.target) + 1;
    const size_t base_length = std::strlen(file.target) - directory_length;
    std::memcpy(out, file.target, directory_length);
    out += directory_length;
    *out++ = '.';
    std::memcpy(out, file.target + directory_length, base_length + 1);
    out += base_length;
    std::memcpy(out, suffix, std::strlen(suffix) + 1);
}

// The temporary of the one name, taken under its own lock: one that a killed run left
// is truncated and used again, so they never pile up. -1 when the name cannot be had
// so (no locks here, or a file there that is not a plain temporary).
int take_temporary(const char* path) {
    for (int32_t round = 0; round < REOPEN_LIMIT; ++round) {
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
        if (!lock_exclusive(fd)) {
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

// The new contents beside the target, in the same directory so that a rename can
// replace it: "dir/.base.new", or where that cannot be had a fresh "dir/.base.XXXXXX".
// -1 with errno when the directory takes no new file. The lock is taken before the
// new file can have the target's name, so that it passes over with it.
int make_temporary(RecordFile& file) {
    temporary_name(file, ".new", file.new_name);
    const int fd = take_temporary(file.new_name);
    if (fd >= 0) {
        return fd;
    }
    temporary_name(file, ".XXXXXX", file.new_name);
    const int fresh_fd = mkostemp(file.new_name, O_CLOEXEC);
    if (fresh_fd >= 0) {
        (void)flock(fresh_fd, LOCK_EX | LOCK_NB);
    }
    return fresh_fd;
}

void drop_temporary(RecordFile& file) {
    if (file.new_handle >= 0) {
        // Unlinked before the lock goes, so a waiter finds it gone and makes its own.
        unlink(file.new_name);
        close_quietly(file.new_handle);
    }
}

// The target of a rewrite, through any symbolic links, when it is the open file.
bool find_target(RecordFile& file, const struct stat& old) {
    struct stat named {};
    return follow_links(file.name, file.target) && stat(file.target, &named) == 0 && same_file(named, old);
}

// The new file gets the old one's owner and group, or at least its group (the player
// then owns it, and whoever shares the table through its group can still write it),
// and its mode bits. False when not even that can be had.
bool made_like(int fd, const struct stat& old) {
    // Owner first: a change of owner may clear the set-id bits that fchmod then restores.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        return false;
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// Bytes over the file's own at the offset. The room needed past its end is taken
// first, so that a full disk stops the rewrite before any old byte has changed.
int32_t write_over(RecordFile& file, const char* bytes, int64_t length, int64_t offset) {
    const int fd = fd_of(file.handle);
    struct stat now {};
    if (fstat(fd, &now) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    if (offset + length > now.st_size) {
        struct sigaction previous {};
        ignore_size_signal(previous);
        const int error = posix_fallocate(fd, now.st_size, offset + length - now.st_size);
        restore_size_signal(previous);
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) {
            if (ftruncate(fd, now.st_size) != 0) {
                // The old records stay whole either way; at worst zero bytes follow them.
            }
            return STATUS_NO_SPACE;
        }
        // Any other failure (no such call on this file system): the write finds out.
    }
    const int error = write_all(fd, bytes, length, offset);
    return error == 0 ? 0 : write_status(error);
}

int32_t write_pending(RecordFile& file) {
    const int32_t status = write_over(file, file.buffer, file.pending, file.position - file.pending);
    file.pending = 0;
    return status;
}

// A rewrite in place holds back what is written, so that a rewrite of the size of a
// score table goes over the old bytes in one write at the end.
int32_t write_in_place(RecordFile& file, const char* bytes, int32_t length) {
    if (file.pending + length > FILE_BUFFER_CAPACITY) {
        // More than the buffer holds: what waits goes now, as a plain rewrite would write it.
        const int32_t status = write_pending(file);
        if (status != 0) {
            return status;
        }
    }
    if (length > FILE_BUFFER_CAPACITY) {
        return write_over(file, bytes, length, file.position);
    }
    std::memcpy(file.buffer + file.pending, bytes, static_cast<size_t>(length));
    file.pending += length;
    return 0;
}

// Where no new file can replace the old one, the rewrite goes over the old bytes,
// under the same lock: never worse than a plain rewrite, and as good as one write.
int32_t begin_in_place(RecordFile& file) {
    drop_temporary(file);
    file.in_place = true;
    file.pending = 0;
    return 0;
}

// The new file of a rewrite: the same owner, group and permissions as the old one,
// holding the records before the current position. In place when the old file has
// other names (hard links), or the directory takes no new file, or the new one
// could not keep the old one's group. (A temporary that a killed run left is taken
// over and removed either way.)
int32_t begin_replacement(RecordFile& file) {
    struct stat old {};
    if (fstat(fd_of(file.handle), &old) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    if (!find_target(file, old)) {
        return begin_in_place(file);
    }
    // A first creation killed between giving its new file the name and taking the
    // temporary's name away left that name on the file itself; we hold the lock, so it goes.
    struct stat extra {};
    temporary_name(file, ".new", file.new_name);
    if (lstat(file.new_name, &extra) == 0 && same_file(extra, old) && unlink(file.new_name) == 0 &&
        fstat(fd_of(file.handle), &old) != 0) {
        return STATUS_SYSTEM_ERROR;
    }
    const int new_fd = make_temporary(file);
    file.new_handle = new_fd;
    if (new_fd < 0 || old.st_nlink > 1 || !made_like(new_fd, old)) {
        return begin_in_place(file);
    }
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
// the program that wrote it could open again. Through a symbolic link that names no file, the file it names is made;
// where its directory takes no new file, the new file takes the link's place.
int32_t begin_creation(RecordFile& file) {
    if (!follow_links(file.name, file.target)) {
        copy_path(file.name, file.target);
    }
    int new_fd = make_temporary(file);
    if (new_fd < 0 && std::strcmp(file.target, file.name) != 0) {
        copy_path(file.name, file.target);
        new_fd = make_temporary(file);
    }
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

// Gives the new file the target's name without replacing a file that has it already.
// placed is false when a file of that name exists.
int32_t link_into_place(RecordFile& file, bool& placed) {
    placed = true;
    if (link(file.new_name, file.target) == 0) {
        unlink(file.new_name);
        return 0;
    }
    const int error = errno;
    if (error == EEXIST) {
        if (!names_nothing(file.target)) {
            placed = false;
            return 0;
        }
        // A symbolic link that names no file: the new file takes its place.
    } else if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK) {
        // No hard links on this file system: an existence check and a rename instead.
        if (access(file.target, F_OK) == 0) {
            placed = false;
            return 0;
        }
    } else {
        return write_status(error);
    }
    if (rename(file.new_name, file.target) != 0) {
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
    // Only a plain file holds records: a FIFO or a device would block the open or the
    // reads for ever, so they are refused before they are opened (and, should one take
    // the name meanwhile, after: the opens do not block and take no terminal).
    struct stat named {};
    if (stat(file.name, &named) == 0 && !S_ISREG(named.st_mode)) {
        return STATUS_ACCESS_REFUSED;
    }
    constexpr int FLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int32_t round = 0;; ++round) {
        bool readable = true;
        bool writable = true;
        int fd = open(file.name, O_RDWR | FLAGS);
        if (fd < 0 && errno != ENOENT) {
            writable = false;
            fd = open(file.name, O_RDONLY | FLAGS);
        }
        if (fd < 0 && errno != ENOENT) {
            readable = false;
            writable = true;
            fd = open(file.name, O_WRONLY | FLAGS);
        }
        if (fd < 0) {
            return open_status(errno);
        }
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
            close(fd);
            return STATUS_ACCESS_REFUSED;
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
    // A read may give fewer bytes than asked short of the end: read on until the end.
    got = 0;
    while (got < capacity) {
        const ssize_t done = pread(fd_of(file.handle), bytes + got, static_cast<size_t>(capacity - got), offset + got);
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

int32_t system_begin_rewrite(RecordFile& file) {
    const int32_t status = file.handle < 0 ? begin_creation(file) : begin_replacement(file);
    if (status != 0) {
        system_abandon(file);
    }
    return status;
}

int32_t system_write(RecordFile& file, const char* bytes, int32_t length) {
    if (file.staged && file.in_place) {
        return write_in_place(file, bytes, length);
    }
    const int error = write_all(fd_of(file.staged ? file.new_handle : file.handle), bytes, length);
    return error == 0 ? 0 : write_status(error);
}

int32_t system_put_in_place(RecordFile& file, bool& placed) {
    placed = true;
    if (file.in_place) {
        // What is held back goes over the old bytes, and the old bytes past the new end go.
        int32_t status = write_pending(file);
        if (status == 0 && ftruncate(fd_of(file.handle), file.position) != 0) {
            status = write_status(errno);
        }
        if (status == 0 && fsync(fd_of(file.handle)) != 0) {
            status = write_status(errno);
        }
        if (status == 0) {
            file.in_place = false;
            status = sharing_publish(file);
        }
        return status;
    }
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
            drop_temporary(file);
        }
        sync_directory_of(file.target);
    } else {
        if (rename(file.new_name, file.target) != 0) {
            return write_status(errno);
        }
        sync_directory_of(file.target);
        const int32_t status = sharing_publish(file);
        if (status != 0) {
            return status;
        }
        // The old file goes, and with it the lock on it: waiters find the new name and reopen.
        close_quietly(file.handle);
    }
    return 0;
}

void system_abandon(RecordFile& file) {
    // Held-back bytes of a rewrite in place are dropped: the old ones are still there.
    file.in_place = false;
    file.pending = 0;
    drop_temporary(file);
}

int32_t system_close(RecordFile& file) {
    sharing_unlock(file);
    file.in_place = false;
    file.pending = 0;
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
