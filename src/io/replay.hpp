#pragma once
// The pace of a replay: the waits of the game and of the typing, at the PC's pace or
// faster; a key pauses and resumes, i (or the end of keyboard input) ends the program.
#include <cstdint>

// The pause before each fed line is shown, as a player takes to type it.
inline constexpr int32_t REPLAY_TYPING_MILLISECONDS = 1000;
// The announcement's wait of one to two seconds, taken at its middle.
inline constexpr int32_t REPLAY_SECOND_MILLISECONDS = 750;
// Between two games.
inline constexpr int32_t REPLAY_GAP_MILLISECONDS = 3000;
inline constexpr int32_t REPLAY_SPEED_LIMIT = 1000;

// From here on the waits are a replay's, speed times faster than the PC's (1 to 1000),
// and the keyboard gives keys as they are pressed.
void start_replay_pace(int32_t speed);
bool replay_paced();
// What is collected is shown; then the time passes at the replay's speed. Any key pauses
// until the next key; i or I ends the program as the game's exit does (status 0).
void replay_wait(int32_t milliseconds);
