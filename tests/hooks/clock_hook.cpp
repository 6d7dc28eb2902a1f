// Preloaded into the game by the browser tests, to run it exactly as the page's test
// clock and line input run it. The clock starts at the time of day DUKALO_TEST_CLOCK
// names (HH:MM:SS or HH:MM:SS.hh with hundredths, UTC) and moves on exactly by each sleep, which returns at once. A
// read of the keyboard takes one line of standard input and echoes it, with CR LF for
// its Enter, as a terminal does when the user types the line while the game waits; a
// terminal's own keyboard is read as it is.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// 2026-12-23 00:00:00 UTC: any day serves, the game reads the time of day only.
constexpr long long DAY_START = 1798070400LL;
constexpr long long NANOSECONDS = 1000000000LL;

long long now_ns = -1;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

long long now() {
    if (now_ns < 0) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        const char* start = getenv("DUKALO_TEST_CLOCK");
        if (start == nullptr || sscanf(start, "%d:%d:%d", &hours, &minutes, &seconds) != 3) {
            abort();
        }
        // Hundredths after a point, as the page's clock takes them: ".3" is 30.
        long long hundredths = 0;
        const char* point = strchr(start, '.');
        if (point != nullptr) {
            const char* digit = point + 1;
            for (int place = 0; place < 2; ++place) {
                const bool given = *digit >= '0' && *digit <= '9';
                hundredths = hundredths * 10 + (given ? *digit - '0' : 0);
                digit += given ? 1 : 0;
            }
        }
        now_ns = (DAY_START + (hours * 60LL + minutes) * 60LL + seconds) * NANOSECONDS + hundredths * 10000000LL;
    }
    return now_ns;
}

void pass(const struct timespec* pause) { now_ns = now() + pause->tv_sec * NANOSECONDS + pause->tv_nsec; }

}  // namespace

extern "C" {

int clock_gettime(clockid_t /*clock*/, struct timespec* time) {
    const long long ns = now();
    time->tv_sec = static_cast<time_t>(ns / NANOSECONDS);
    time->tv_nsec = static_cast<long>(ns % NANOSECONDS);
    return 0;
}

time_t time(time_t* out) {
    const time_t seconds = static_cast<time_t>(now() / NANOSECONDS);
    if (out != nullptr) {
        *out = seconds;
    }
    return seconds;
}

int nanosleep(const struct timespec* pause, struct timespec* left) {
    pass(pause);
    if (left != nullptr) {
        left->tv_sec = 0;
        left->tv_nsec = 0;
    }
    return 0;
}

int clock_nanosleep(clockid_t /*clock*/, int flags, const struct timespec* pause, struct timespec* left) {
    if (flags == TIMER_ABSTIME) {
        const long long until = pause->tv_sec * NANOSECONDS + pause->tv_nsec;
        now_ns = until > now() ? until : now();
        return 0;
    }
    return nanosleep(pause, left);
}

ssize_t read(int fd, void* bytes, size_t size) {
    static auto real_read = next<ssize_t (*)(int, void*, size_t)>("read");
    static auto real_write = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd != 0 || size == 0 || isatty(0) != 0) {
        return real_read(fd, bytes, size);
    }
    char* line = static_cast<char*>(bytes);
    size_t length = 0;
    while (length < size) {
        const ssize_t got = real_read(0, line + length, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        ++length;
        if (line[length - 1] == '\n') {
            break;
        }
    }
    const bool ended = length > 0 && line[length - 1] == '\n';
    if (length > (ended ? 1 : 0)) {
        (void)real_write(1, line, ended ? length - 1 : length);
    }
    if (ended) {
        (void)real_write(1, "\r\n", 2);
    }
    return static_cast<ssize_t>(length);
}
}
