// The clock of a web page: the page's local time (or its test clock), and sleeps that
// give the page back to the browser instead of spinning.
#include "io/clock.hpp"

#include "io/system.hpp"
#include "io/web/page.hpp"

TimeOfDay system_time_of_day() {
    int32_t fields[4] = {0, 0, 0, 0};
    dukalo_time_of_day(fields);
    return TimeOfDay{fields[0], fields[1], fields[2], fields[3]};
}

void system_sleep_milliseconds(int32_t milliseconds) { dukalo_sleep(milliseconds); }
