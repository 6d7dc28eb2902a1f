// Preloaded into the game by the budget tests. From the program's first write to the
// terminal on, it counts heap allocations and the writes of each screen update (the
// writes between two waits: a keyboard wait or read, a sleep, a command run), and reports
// them at exit into the file that DUKALO_COUNT_FILE names.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
// These are glibc's own names for its allocator. The replacements below call them directly rather
// than through dlsym, which may itself allocate and would then come back into the replacement.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Turned on by the first write to descriptor 1 and not turned off again, so allocations made while
// the program starts stay out of the budget.
bool counting = false;
long allocations = 0;
long writes_in_update = 0;
long most_writes_in_update = 0;
long updates = 0;

// Closes the current update. Without a write since the last wait it adds nothing, so two waits in
// a row count once: three writes, a pselect, then a read of descriptor 0 give one update with a
// maximum of 3.
void end_update() {
    if (writes_in_update > 0) {
        ++updates;
    }
    if (writes_in_update > most_writes_in_update) {
        most_writes_in_update = writes_in_update;
    }
    writes_in_update = 0;
}

// RTLD_NEXT starts the search behind this library. An ordinary call to write from here would reach
// the hook itself.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Runs at normal process exit. No wait follows the last writes, so the open update has to be
// closed here before the totals are printed.
__attribute__((destructor)) void report() {
    end_update();
    const char* path = getenv("DUKALO_COUNT_FILE");
    if (path == nullptr) {
        return;
    }
    // The fixed text takes 45 bytes and three 64-bit numbers at most 20 each, so 105 bytes plus
    // the ending zero fit.
    char text[160];
    const int length = snprintf(text, sizeof text, "allocations %ld\nmost_writes_in_update %ld\nupdates %ld\n",
                                allocations, most_writes_in_update, updates);
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0 && length > 0) {
        real_write(fd, text, static_cast<size_t>(length));
        close(fd);
    }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    if (counting) {
        ++allocations;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (counting) {
        ++allocations;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    if (counting) {
        ++allocations;
    }
    return __libc_realloc(pointer, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size) {
    if (counting) {
        ++allocations;
    }
    *pointer = __libc_memalign(alignment, size);
    // The result carries success or failure here; callers don't test the pointer for null as they
    // do with malloc.
    return *pointer == nullptr ? 12 : 0;
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (counting) {
        ++allocations;
    }
    return __libc_memalign(alignment, size);
}

// Has to be replaced along with the others, so that memory from the __libc_ functions goes back to
// the same allocator. Frees aren't counted.
void free(void* pointer) { __libc_free(pointer); }

ssize_t write(int fd, const void* bytes, size_t size) {
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    // The flag is set before the real write, so allocations after this point count, and the first
    // write already belongs to the first update.
    if (fd == 1) {
        counting = true;
        ++writes_in_update;
    }
    return real_write(fd, bytes, size);
}

ssize_t read(int fd, void* bytes, size_t size) {
    static auto real_read = next<ssize_t (*)(int, void*, size_t)>("read");
    if (fd == 0) {
        // Closed before the real call, which may block: what was written up to here is what the
        // player sees while waiting.
        end_update();
    }
    return real_read(fd, bytes, size);
}

// The wait for a typed line before its read.
int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed, const struct timespec* timeout,
            const sigset_t* mask) {
    static auto real_pselect =
        next<int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*)>("pselect");
    end_update();
    return real_pselect(count, readable, writable, failed, timeout, mask);
}

int nanosleep(const struct timespec* pause, struct timespec* left) {
    static auto real_nanosleep = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    end_update();
    return real_nanosleep(pause, left);
}

pid_t waitpid(pid_t child, int* status, int options) {
    static auto real_waitpid = next<pid_t (*)(pid_t, int*, int)>("waitpid");
    // Waiting for a child process is the point at which a command run ends the update.
    end_update();
    return real_waitpid(child, status, options);
}
}
