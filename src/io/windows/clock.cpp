// The clock of Windows: local time with hundredths, relative sleeps.
#define WIN32_LEAN_AND_MEAN
#include "io/clock.hpp"

#include <windows.h>

#include "io/system.hpp"

TimeOfDay system_time_of_day() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

void system_sleep_milliseconds(int32_t milliseconds) { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }
