// Preloaded into the game by the terminal tests that must know when the program waits:
// one byte goes to the descriptor that DUKALO_WAIT_FD names as each wait begins, 'k' for
// a wait for the keyboard (a wait on descriptor 0 that may block), 's' for a sleep, and
// 'w' as each write to the terminal begins. In that one stream a wait after the last 'w'
// comes after everything the program has shown: the test acts on the program's own
// signal, never on a silence.
#include <dlfcn.h>
#include <poll.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void signal_wait(char kind) {
    static const int fd = [] {
        const char* named = getenv("DUKALO_WAIT_FD");
        return named == nullptr ? -1 : atoi(named);
    }();
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd >= 0) {
        const int saved = errno;
        (void)!real_write(fd, &kind, 1);
        errno = saved;
    }
}

bool keyboard_among(const pollfd* fds, nfds_t count) {
    for (nfds_t k = 0; k < count; ++k) {
        if (fds[k].fd == 0 && (fds[k].events & POLLIN) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t size) {
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd == 1 || fd == 2) {
        signal_wait('w');
    }
    return real_write(fd, bytes, size);
}

int pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed, const struct timespec* timeout,
            const sigset_t* mask) {
    static auto real_pselect =
        next<int (*)(int, fd_set*, fd_set*, fd_set*, const struct timespec*, const sigset_t*)>("pselect");
    const bool blocks = timeout == nullptr || timeout->tv_sec > 0 || timeout->tv_nsec > 0;
    if (blocks && readable != nullptr && count > 0 && FD_ISSET(0, readable)) {
        signal_wait('k');
    }
    return real_pselect(count, readable, writable, failed, timeout, mask);
}

int select(int count, fd_set* readable, fd_set* writable, fd_set* failed, struct timeval* timeout) {
    static auto real_select = next<int (*)(int, fd_set*, fd_set*, fd_set*, struct timeval*)>("select");
    const bool blocks = timeout == nullptr || timeout->tv_sec > 0 || timeout->tv_usec > 0;
    if (blocks && readable != nullptr && count > 0 && FD_ISSET(0, readable)) {
        signal_wait('k');
    }
    return real_select(count, readable, writable, failed, timeout);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static auto real_poll = next<int (*)(struct pollfd*, nfds_t, int)>("poll");
    if (timeout != 0 && keyboard_among(fds, count)) {
        signal_wait('k');
    }
    return real_poll(fds, count, timeout);
}

// The program's own sleeps, told to the test and then slept exactly as asked: the hook
// adds no wait of its own, it only says that the program began one.
int nanosleep(const struct timespec* pause, struct timespec* left) {
    static auto real_nanosleep = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    signal_wait('s');
    return real_nanosleep(pause, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* pause, struct timespec* left) {
    static auto real_clock_nanosleep =
        next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
    signal_wait('s');
    return real_clock_nanosleep(clock, flags, pause, left);
}
}
