#include "io/replay.hpp"

#include "io/clock.hpp"
#include "io/console.hpp"

namespace {

bool paced = false;
int32_t pace_speed = 1;

}  // namespace

void start_replay_pace(int32_t speed) {
    paced = true;
    pace_speed = speed < 1 ? 1 : speed > REPLAY_SPEED_LIMIT ? REPLAY_SPEED_LIMIT : speed;
}

bool replay_paced() { return paced; }

void replay_wait(int32_t milliseconds) {
    console_flush();
    const int32_t scaled = milliseconds / pace_speed;
    if (scaled > 0) {
        sleep_milliseconds(scaled);
    }
}
