// The clock of a POSIX system: local time with hundredths, relative sleeps.
#include "io/clock.hpp"

#include <cerrno>
#include <ctime>

#include "io/system.hpp"

TimeOfDay system_time_of_day() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int32_t>(now.tv_nsec / 10000000)};
}

void system_sleep_milliseconds(int32_t milliseconds) {
    // Relative, so that a faked clock cannot make it wait for ever.
    struct timespec pause {
        milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L
    };
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
