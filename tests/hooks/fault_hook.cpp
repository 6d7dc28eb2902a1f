// Preloaded into the game by the fault-injection tests. It sees the system calls of the
// file store (every call on a path, or on a descriptor past the standard three) and of
// the console (reads of descriptor 0 and the waits for it, writes of 1 and 2), grouped by kind: "open" is any
// of open, openat, creat and their variants, "write" any of write and pwrite, and so on.
//
// DUKALO_FAULT_LOG names a file that gets the kind of every such call, one a line.
// DUKALO_FAULT_CALL (a kind), DUKALO_FAULT_AT (N, from 1) and DUKALO_FAULT_ERRNO make
// the Nth call of that kind fail with that errno without doing anything (a close is
// still done: Linux frees the descriptor whatever close reports). DUKALO_FAULT_ERRNO=0
// makes the Nth write or read transfer only half of what it was asked (at least one
// byte), as a disk nearly full or a terminal's interrupted write does.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// RTLD_NEXT begins the search after this library, so the result is the definition the game would
// have had without the hook. A plain call to the same name would land in the hook again and
// recurse without end. Nothing checks the type against the symbol: Function has to be the exact
// signature of what the name stands for.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The request from the environment, filled once by fault(). The defaults let everything through: a
// null call matches no kind, an at of 0 lies below the first count, and a log_fd of -1 switches
// the log off.
struct Fault {
    bool read = false;
    const char* call = nullptr;
    long at = 0;
    int error = 0;
    int log_fd = -1;
};

// The kinds, each counted apart.
constexpr const char* KINDS[] = {"open",   "mkstemp", "write",         "read",         "fsync",
                                 "rename", "link",    "unlink",        "truncate",     "fallocate",
                                 "fchown", "fchmod",  "flock",         "close",        "readlink",
                                 "stat",   "access",  "console_write", "console_read", "console_wait"};
// A kind's position in KINDS is also its index in counts, so a new kind needs only its string in
// the table and the counters grow with it.
constexpr int KIND_COUNT = sizeof KINDS / sizeof KINDS[0];
// Zero at the start of the program and never reset; a call that passes counts just like one that
// fails or is shortened, and every kind counts, not only the one chosen to fail.
long counts[KIND_COUNT];

// Reads the environment on first use, not at load, and keeps the answer for the rest of the
// process: changing the variables later has no effect.
Fault& fault() {
    static Fault f;
    if (!f.read) {
        // Set before the work below, so that a call that comes back here during the set-up gets
        // the record as far as it is filled instead of starting the set-up again.
        f.read = true;
        f.call = getenv("DUKALO_FAULT_CALL");
        const char* at = getenv("DUKALO_FAULT_AT");
        const char* error = getenv("DUKALO_FAULT_ERRNO");
        // A text that is no number gives 0, as does a missing variable, and then no call is ever
        // the one to fail.
        f.at = at != nullptr ? atol(at) : 0;
        f.error = error != nullptr ? atoi(error) : 0;
        const char* log = getenv("DUKALO_FAULT_LOG");
        if (log != nullptr) {
            // The real open, because the hook's own would count and log the opening of the log,
            // and would reach fault() again through decide(). With O_APPEND the lines go after
            // what the file already holds; O_CLOEXEC keeps the descriptor from a program started
            // by exec.
            static auto real_open = next<int (*)(const char*, int, ...)>("open");
            f.log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
    }
    return f;
}

// Only the hooks' own literals come here, so a kind missing from KINDS is a slip in this file and
// stops the run at once. A misspelt DUKALO_FAULT_CALL does not abort: decide() compares it as text
// and it simply matches nothing.
int kind_index(const char* kind) {
    for (int k = 0; k < KIND_COUNT; ++k) {
        if (std::strcmp(KINDS[k], kind) == 0) {
            return k;
        }
    }
    abort();
}

// SHORT is meant for the calls that take a size: they go on to the real function with half() of
// it. FAIL keeps the real function from being called, except in close.
enum class Act { PASS, FAIL, SHORT };

// Counts the call and says what to do with it.
Act decide(const char* kind) {
    Fault& f = fault();
    const int k = kind_index(kind);
    // Counted before the comparison below, which makes the first call number 1.
    ++counts[k];
    // Logged before the decision and before the real call, so the call that is made to fail has
    // its line too, and the lines stand in the order the calls began.
    if (f.log_fd >= 0) {
        // The hook's write would call decide() for this line as well, since the log's descriptor
        // lies past 2, and so on without end.
        static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
        // The longest kinds, such as "console_write", take 13 characters and the line end one
        // more, 14 of the 32. No terminating zero is stored: the length goes to write.
        char line[32];
        const size_t length = std::strlen(kind);
        std::memcpy(line, kind, length);
        line[length] = '\n';
        (void)real_write(f.log_fd, line, length + 1);
    }
    // Equality, not "at least": with the kind "fsync" and N = 3 the first two pass, the third is
    // hit and the fourth passes again, so a test also sees how the game goes on after a single
    // failure.
    if (f.call == nullptr || std::strcmp(f.call, kind) != 0 || counts[k] != f.at) {
        return Act::PASS;
    }
    return f.error == 0 ? Act::SHORT : Act::FAIL;
}

// The usual ending of a failed system call, -1 with errno set. Callers return its result directly,
// as another call in between could overwrite errno.
int failed() {
    errno = fault().error;
    return -1;
}

// A path of the store: anything but the system's own devices and process files.
bool store_path(const char* path) {
    // The test is on the text alone: a relative name counts as the store's, whatever directory it
    // starts from. A null path is not counted and goes on to the real call.
    return path != nullptr && std::strncmp(path, "/dev/", 5) != 0 && std::strncmp(path, "/proc/", 6) != 0;
}
bool store_fd(int fd) { return fd > 2; }

// Null means the call is not watched: the hook then skips decide(), so descriptor 0 and negative
// ones reach the real write without touching a count or the log.
const char* write_kind(int fd) { return fd == 1 || fd == 2 ? "console_write" : store_fd(fd) ? "write" : nullptr; }
const char* read_kind(int fd) { return fd == 0 ? "console_read" : store_fd(fd) ? "read" : nullptr; }

// Rounds down but never turns a request for something into one for nothing: 7 gives 3, 2 gives 1,
// 1 stays 1. A request for 0 stays 0.
size_t half(size_t size) { return size > 1 ? size / 2 : size; }

// The mode may be fetched only when the caller passed one, which these flags tell; reading a
// missing argument is undefined. O_TMPFILE is made of several bits, one of them shared with
// O_DIRECTORY, so all of them are compared: a plain O_DIRECTORY open must not look like it.
mode_t mode_argument(int flags, va_list& args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The kinds on a path.
#define PATH_CALL(kind, path, real_call)                     \
    do {                                                     \
        if (store_path(path) && decide(kind) != Act::PASS) { \
            return failed();                                 \
        }                                                    \
        return real_call;                                    \
    } while (false)

// The descriptor is tested first, so calls on 0 to 2 neither count nor appear in the log.
// real_call is an expression put in place by the macro and runs only when the call passes. Both
// ways return from the hook, so nothing after the macro is reached.
#define FD_CALL(kind, fd, real_call)                     \
    do {                                                 \
        if (store_fd(fd) && decide(kind) != Act::PASS) { \
            return failed();                             \
        }                                                \
        return real_call;                                \
    } while (false)

// Static, so each hook looks its function up on its first call and keeps the pointer; every hook
// has a "real" of its own, with its own type.
#define REAL(name, type) static auto real = next<type>(name)

extern "C" {

// The real open always gets a mode, 0 when the caller gave none; the flags then make it ignore the
// value.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    REAL("open", int (*)(const char*, int, ...));
    PATH_CALL("open", path, real(path, flags, mode));
}
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    REAL("open64", int (*)(const char*, int, ...));
    PATH_CALL("open", path, real(path, flags, mode));
}
int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    REAL("openat", int (*)(int, const char*, int, ...));
    PATH_CALL("open", path, real(dir, path, flags, mode));
}
int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_argument(flags, args);
    va_end(args);
    REAL("openat64", int (*)(int, const char*, int, ...));
    PATH_CALL("open", path, real(dir, path, flags, mode));
}
// The entry the C library's fortified headers use for an open without a mode, hence no variable
// arguments. Without this hook and its two neighbours a game built that way would open files
// uncounted.
int __open_2(const char* path, int flags) {
    REAL("__open_2", int (*)(const char*, int));
    PATH_CALL("open", path, real(path, flags));
}
int __open64_2(const char* path, int flags) {
    REAL("__open64_2", int (*)(const char*, int));
    PATH_CALL("open", path, real(path, flags));
}
int __openat_2(int dir, const char* path, int flags) {
    REAL("__openat_2", int (*)(int, const char*, int));
    PATH_CALL("open", path, real(dir, path, flags));
}
int creat(const char* path, mode_t mode) {
    REAL("creat", int (*)(const char*, mode_t));
    PATH_CALL("open", path, real(path, mode));
}
// The temporaries' own open is inside the C library, out of reach: the call itself fails.
int mkostemp(char* path, int flags) {
    REAL("mkostemp", int (*)(char*, int));
    // When the call is made to fail the real one never runs, so the caller's template keeps its
    // X's.
    PATH_CALL("mkstemp", path, real(path, flags));
}
int mkostemp64(char* path, int flags) {
    REAL("mkostemp64", int (*)(char*, int));
    PATH_CALL("mkstemp", path, real(path, flags));
}
int mkstemp(char* path) {
    REAL("mkstemp", int (*)(char*));
    PATH_CALL("mkstemp", path, real(path));
}

// Chooses between the console's count and the store's by descriptor, so a line printed to the
// player does not shift the number of a file write.
ssize_t write(int fd, const void* bytes, size_t size) {
    REAL("write", ssize_t(*)(int, const void*, size_t));
    const char* kind = write_kind(fd);
    const Act act = kind != nullptr ? decide(kind) : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    // The shortened call is a real one: the first half of the bytes is written and the result says
    // how many, leaving the caller to send the rest.
    return real(fd, bytes, act == Act::SHORT ? half(size) : size);
}
ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t));
    // Only the store is watched here, without write_kind(): a write at an offset on descriptors 0
    // to 2 passes uncounted.
    const Act act = store_fd(fd) ? decide("write") : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    return real(fd, bytes, act == Act::SHORT ? half(size) : size, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t size, off_t offset) {
    REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off_t));
    const Act act = store_fd(fd) ? decide("write") : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    return real(fd, bytes, act == Act::SHORT ? half(size) : size, offset);
}
ssize_t writev(int fd, const struct iovec* pieces, int count) {
    REAL("writev", ssize_t(*)(int, const struct iovec*, int));
    const char* kind = write_kind(fd);
    if (kind != nullptr && decide(kind) == Act::FAIL) {
        return failed();
    }
    return real(fd, pieces, count);
}
ssize_t read(int fd, void* bytes, size_t size) {
    REAL("read", ssize_t(*)(int, void*, size_t));
    const char* kind = read_kind(fd);
    const Act act = kind != nullptr ? decide(kind) : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    return real(fd, bytes, act == Act::SHORT ? half(size) : size);
}
// The waits for the keyboard (descriptor 0); a write's wait for room is left alone.
int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failing, const struct timespec* timeout,
            const sigset_t* mask) {
    REAL("pselect", int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*));
    // The count must be above 0 for descriptor 0 to be looked at by the call at all, and the set
    // must exist before FD_ISSET reads it. A failed wait leaves the caller's sets as they were,
    // since the real call is not made.
    if (count > 0 && readable != nullptr && FD_ISSET(0, readable) && decide("console_wait") == Act::FAIL) {
        return failed();
    }
    return real(count, readable, writable, failing, timeout, mask);
}
int select(int count, fd_set* readable, fd_set* writable, fd_set* failing, struct timeval* timeout) {
    REAL("select", int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*));
    if (count > 0 && readable != nullptr && FD_ISSET(0, readable) && decide("console_wait") == Act::FAIL) {
        return failed();
    }
    return real(count, readable, writable, failing, timeout);
}
// One entry that asks for input on descriptor 0 is enough, whatever else is waited for; an empty
// list gives false without touching fds.
bool waits_for_keyboard(const struct pollfd* fds, nfds_t count) {
    for (nfds_t k = 0; k < count; ++k) {
        if (fds[k].fd == 0 && (fds[k].events & POLLIN) != 0) {
            return true;
        }
    }
    return false;
}
int poll(struct pollfd* fds, nfds_t count, int timeout) {
    REAL("poll", int (*)(struct pollfd*, nfds_t, int));
    // The timeout plays no part: a poll with timeout 0, which only looks whether a key is there,
    // counts as a console wait too.
    if (waits_for_keyboard(fds, count) && decide("console_wait") == Act::FAIL) {
        return failed();
    }
    return real(fds, count, timeout);
}
int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
    REAL("ppoll", int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*));
    if (waits_for_keyboard(fds, count) && decide("console_wait") == Act::FAIL) {
        return failed();
    }
    return real(fds, count, timeout, mask);
}
ssize_t pread(int fd, void* bytes, size_t size, off_t offset) {
    REAL("pread", ssize_t(*)(int, void*, size_t, off_t));
    const Act act = store_fd(fd) ? decide("read") : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    return real(fd, bytes, act == Act::SHORT ? half(size) : size, offset);
}
ssize_t pread64(int fd, void* bytes, size_t size, off_t offset) {
    REAL("pread64", ssize_t(*)(int, void*, size_t, off_t));
    const Act act = store_fd(fd) ? decide("read") : Act::PASS;
    if (act == Act::FAIL) {
        return failed();
    }
    return real(fd, bytes, act == Act::SHORT ? half(size) : size, offset);
}

int fsync(int fd) {
    REAL("fsync", int (*)(int));
    FD_CALL("fsync", fd, real(fd));
}
// Shares the count of fsync: after one fsync, a following fdatasync is number 2 of the kind.
int fdatasync(int fd) {
    REAL("fdatasync", int (*)(int));
    FD_CALL("fsync", fd, real(fd));
}
int rename(const char* from, const char* to) {
    REAL("rename", int (*)(const char*, const char*));
    // The old name alone decides whether the call counts; the new one is not looked at. A failure
    // here leaves both names untouched on the disk.
    PATH_CALL("rename", from, real(from, to));
}
int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    REAL("renameat", int (*)(int, const char*, int, const char*));
    PATH_CALL("rename", from, real(from_dir, from, to_dir, to));
}
int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    REAL("renameat2", int (*)(int, const char*, int, const char*, unsigned int));
    PATH_CALL("rename", from, real(from_dir, from, to_dir, to, flags));
}
int link(const char* from, const char* to) {
    REAL("link", int (*)(const char*, const char*));
    PATH_CALL("link", from, real(from, to));
}
int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    REAL("linkat", int (*)(int, const char*, int, const char*, int));
    PATH_CALL("link", from, real(from_dir, from, to_dir, to, flags));
}
int unlink(const char* path) {
    REAL("unlink", int (*)(const char*));
    PATH_CALL("unlink", path, real(path));
}
// The removal of a directory through AT_REMOVEDIR comes this way too and counts as an unlink.
int unlinkat(int dir, const char* path, int flags) {
    REAL("unlinkat", int (*)(int, const char*, int));
    PATH_CALL("unlink", path, real(dir, path, flags));
}
int ftruncate(int fd, off_t length) {
    REAL("ftruncate", int (*)(int, off_t));
    FD_CALL("truncate", fd, real(fd, length));
}
int ftruncate64(int fd, off_t length) {
    REAL("ftruncate64", int (*)(int, off_t));
    FD_CALL("truncate", fd, real(fd, length));
}
int truncate(const char* path, off_t length) {
    REAL("truncate", int (*)(const char*, off_t));
    PATH_CALL("truncate", path, real(path, length));
}
// posix_fallocate reports its error as its result, errno untouched.
int posix_fallocate(int fd, off_t offset, off_t length) {
    REAL("posix_fallocate", int (*)(int, off_t, off_t));
    if (store_fd(fd) && decide("fallocate") != Act::PASS) {
        return fault().error;
    }
    return real(fd, offset, length);
}
int posix_fallocate64(int fd, off_t offset, off_t length) {
    REAL("posix_fallocate64", int (*)(int, off_t, off_t));
    if (store_fd(fd) && decide("fallocate") != Act::PASS) {
        return fault().error;
    }
    return real(fd, offset, length);
}
// Unlike posix_fallocate this one reports through -1 and errno, so FD_CALL fits; both share one
// count.
int fallocate(int fd, int mode, off_t offset, off_t length) {
    REAL("fallocate", int (*)(int, int, off_t, off_t));
    FD_CALL("fallocate", fd, real(fd, mode, offset, length));
}
int fallocate64(int fd, int mode, off_t offset, off_t length) {
    REAL("fallocate64", int (*)(int, int, off_t, off_t));
    FD_CALL("fallocate", fd, real(fd, mode, offset, length));
}
int fchown(int fd, uid_t owner, gid_t group) {
    REAL("fchown", int (*)(int, uid_t, gid_t));
    FD_CALL("fchown", fd, real(fd, owner, group));
}
int fchownat(int dir, const char* path, uid_t owner, gid_t group, int flags) {
    REAL("fchownat", int (*)(int, const char*, uid_t, gid_t, int));
    PATH_CALL("fchown", path, real(dir, path, owner, group, flags));
}
int fchmod(int fd, mode_t mode) {
    REAL("fchmod", int (*)(int, mode_t));
    FD_CALL("fchmod", fd, real(fd, mode));
}
int fchmodat(int dir, const char* path, mode_t mode, int flags) {
    REAL("fchmodat", int (*)(int, const char*, mode_t, int));
    PATH_CALL("fchmod", path, real(dir, path, mode, flags));
}
int flock(int fd, int operation) {
    REAL("flock", int (*)(int, int));
    FD_CALL("flock", fd, real(fd, operation));
}
int close(int fd) {
    REAL("close", int (*)(int));
    // The log's own descriptor is left out, so closing it, as a sweep over all descriptors would,
    // neither counts nor writes a line to the log being closed.
    if (store_fd(fd) && fd != fault().log_fd && decide("close") != Act::PASS) {
        (void)real(fd);
        // After the real close, whose own errno would otherwise replace the one the test asked
        // for.
        return failed();
    }
    return real(fd);
}
ssize_t readlink(const char* path, char* text, size_t size) {
    REAL("readlink", ssize_t(*)(const char*, char*, size_t));
    PATH_CALL("readlink", path, real(path, text, size));
}
ssize_t readlinkat(int dir, const char* path, char* text, size_t size) {
    REAL("readlinkat", ssize_t(*)(int, const char*, char*, size_t));
    PATH_CALL("readlink", path, real(dir, path, text, size));
}
int stat(const char* path, struct stat* status) {
    REAL("stat", int (*)(const char*, struct stat*));
    PATH_CALL("stat", path, real(path, status));
}
int lstat(const char* path, struct stat* status) {
    REAL("lstat", int (*)(const char*, struct stat*));
    PATH_CALL("stat", path, real(path, status));
}
int fstat(int fd, struct stat* status) {
    REAL("fstat", int (*)(int, struct stat*));
    FD_CALL("stat", fd, real(fd, status));
}
int fstatat(int dir, const char* path, struct stat* status, int flags) {
    REAL("fstatat", int (*)(int, const char*, struct stat*, int));
    // With an empty path and this flag the call is about dir itself, so the descriptor rule
    // applies: on descriptor 1 it passes uncounted. The path rule would count it, as an empty name
    // begins with neither of the system's prefixes.
    if (path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0) {
        FD_CALL("stat", dir, real(dir, path, status, flags));
    }
    PATH_CALL("stat", path, real(dir, path, status, flags));
}
int stat64(const char* path, struct stat64* status) {
    REAL("stat64", int (*)(const char*, struct stat64*));
    PATH_CALL("stat", path, real(path, status));
}
int lstat64(const char* path, struct stat64* status) {
    REAL("lstat64", int (*)(const char*, struct stat64*));
    PATH_CALL("stat", path, real(path, status));
}
// Shares the count with the calls on a path, so N runs over both in the order they are made.
int fstat64(int fd, struct stat64* status) {
    REAL("fstat64", int (*)(int, struct stat64*));
    FD_CALL("stat", fd, real(fd, status));
}
int access(const char* path, int mode) {
    REAL("access", int (*)(const char*, int));
    PATH_CALL("access", path, real(path, mode));
}
// Whether it counts depends on the path alone; dir is only handed on.
int faccessat(int dir, const char* path, int mode, int flags) {
    REAL("faccessat", int (*)(int, const char*, int, int));
    PATH_CALL("access", path, real(dir, path, mode, flags));
}
}
