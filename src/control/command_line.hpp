#pragma once

// The arguments, taken before the terminal is touched. First "--language=LANG" may
// choose the screens' language (a code the program has, or the usage and status 2).
// Nothing more: returns, and the game starts. "--help" or "--version": prints to standard output and ends the program
// with status 0 (1 when that output cannot be written). Anything else: the usage on
// standard error, status 2.
void take_command_line(int argc, const char* const* argv);
