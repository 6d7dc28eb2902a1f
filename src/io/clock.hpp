#pragma once
#include <cstdint>

struct TimeOfDay {
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t hundredths;
};

// Local time, read afresh at every call; never blocks.
TimeOfDay time_of_day();
// A short relative sleep between polls of the clock.
void sleep_milliseconds(int32_t milliseconds);
