// The clock of Windows: local time with hundredths, relative sleeps.
#define WIN32_LEAN_AND_MEAN
#include "io/clock.hpp"

#include <windows.h>

TimeOfDay time_of_day() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

void sleep_milliseconds(int32_t milliseconds) { Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0); }
