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

// Returns after the seconds field of the time of day has changed count times
// (at once for a count below 1). What is on the screen is shown first.
void wait_seconds(int32_t count);
