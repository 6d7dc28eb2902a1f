#pragma once

// What the arguments ask of the game.
struct CommandLine {
    // The reader's plain lines instead of the screens.
    bool reader;
};

// The arguments, taken before the terminal is touched. None, or "--reader": returns,
// and the game starts. "--help" or "--version": prints to standard output and ends the program
// with status 0 (1 when that output cannot be written). Anything else: the usage on
// standard error, status 2.
CommandLine take_command_line(int argc, const char* const* argv);
