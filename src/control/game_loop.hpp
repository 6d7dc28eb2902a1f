#pragma once

// The whole run: title, menu, name, games, replay and the exit screen, drawn as the
// PC's screens or told as the reader's plain lines. Does not return.
[[noreturn]] void run_program(bool reader_lines = false);
