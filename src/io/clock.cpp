#include "io/clock.hpp"

#include "io/console.hpp"
#include "io/replay.hpp"
#include "io/system.hpp"

namespace {

// The wait sleeps until just past the next change of the seconds field, in steps of
// at most a quarter second, so a waiting game wakes only a few times a second.
constexpr int32_t POLL_MARGIN_MILLISECONDS = 2;
constexpr int32_t LONGEST_POLL_MILLISECONDS = 250;

}  // namespace

TimeOfDay time_of_day() { return system_time_of_day(); }

void sleep_milliseconds(int32_t milliseconds) { system_sleep_milliseconds(milliseconds); }

void wait_seconds(int32_t count) {
    // A replay keeps its own pace, and the clock's seconds mean nothing to it.
    if (replay_paced()) {
        replay_wait(count * REPLAY_SECOND_MILLISECONDS);
        return;
    }
    // The announcement must be on the screen while the wait runs.
    console_flush();
    TimeOfDay now = time_of_day();
    int32_t s0 = now.seconds;
    int32_t changes = 0;
    // Only inequality counts, so 59 to 0 at a minute or midnight is one change like any other.
    while (changes < count) {
        const int32_t to_next_second = (100 - now.hundredths) * 10 + POLL_MARGIN_MILLISECONDS;
        sleep_milliseconds(to_next_second < LONGEST_POLL_MILLISECONDS ? to_next_second : LONGEST_POLL_MILLISECONDS);
        // A screen lost meanwhile (a stop, a resize) is drawn again at once.
        console_flush();
        now = time_of_day();
        if (now.seconds != s0) {
            ++changes;
            s0 = now.seconds;
        }
    }
}
