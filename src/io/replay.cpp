#include "io/replay.hpp"

#include "io/clock.hpp"
#include "io/console.hpp"
#include "io/system.hpp"
#include "io/terminal.hpp"

namespace {

// The keys are looked at this often while the replay runs, and while it is paused.
constexpr int32_t KEY_SLICE_MILLISECONDS = 20;
constexpr int32_t PAUSED_SLICE_MILLISECONDS = 250;

bool paced = false;
int32_t pace_speed = 1;
// The keyboard ended or gives no keys: the replay runs to its end by itself.
bool keys_over = false;

}  // namespace

void start_replay_pace(int32_t speed) {
    paced = true;
    pace_speed = speed < 1 ? 1 : speed > REPLAY_SPEED_LIMIT ? REPLAY_SPEED_LIMIT : speed;
    system_keyboard_key_mode();
}

bool replay_paced() { return paced; }

void replay_wait(int32_t milliseconds) {
    console_flush();
    int32_t left = milliseconds / pace_speed;
    bool paused = false;
    while (left > 0 || paused) {
        if (keys_over) {
            sleep_milliseconds(left);
            return;
        }
        const int32_t slice = paused                          ? PAUSED_SLICE_MILLISECONDS
                              : left < KEY_SLICE_MILLISECONDS ? left
                                                              : KEY_SLICE_MILLISECONDS;
        const int32_t key = system_console_key(slice);
        if (key == -2) {
            keys_over = true;
            paused = false;
        } else if (key == 'i' || key == 'I') {
            end_program(0);
        } else if (key >= 0) {
            paused = !paused;
        } else if (!paused) {
            left -= slice;
        }
        // A screen lost meanwhile (a stop, a resize) is drawn again at once.
        console_flush();
    }
}
