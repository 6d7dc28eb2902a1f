#pragma once
#include <cstdint>

// What the options ask of the run; with none, the game as it always was.
struct RunOptions {
    // --record FILE: every game of the run appended to FILE as it ends.
    const char* record_path = nullptr;
    // --replay FILE [--speed N]: the recorded games shown, N times faster than the PC.
    const char* replay_path = nullptr;
    int32_t replay_speed = 1;
    bool speed_given = false;
    // --verify FILE: the recorded games checked, with no terminal.
    const char* verify_path = nullptr;
    // --deal SIZE:SEED: every game on that deal instead of the clock's.
    bool deal_chosen = false;
    int32_t deal_size = 0;
    int32_t deal_seed = 0;
    // --reader: the reader's plain lines instead of the screens.
    bool reader = false;
};

// The arguments, taken before the terminal is touched. First "--language=LANG" may
// choose the screens' language (a code the program has, or the usage and status 2).
// Nothing more: returns, and the game starts. "--help" or "--version": prints to
// standard output and ends the program with status 0 (1 when that output cannot be
// written). --verify FILE checks the file and ends the program (status 0, 1 or 2). The
// other options return with run_options() set, once their files are found fit.
// Anything else: the usage on standard error, status 2.
void take_command_line(int argc, const char* const* argv);
const RunOptions& run_options();
