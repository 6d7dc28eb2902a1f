#pragma once
// The console layer: makes a POSIX terminal behave like the PC console with its
// ANSI driver. The only place that knows the terminal, signals and the interpreter.
#include <cstdint>

#include "io/record.hpp"

enum class ConsoleMode : uint8_t {
    UTF8,   // code page 437 shown as UTF-8, escape sequences kept to what the PC driver knows
    CP437,  // the locale is code page 437 itself: the characters go out unchanged
    RAW,    // every byte unchanged, both ways (for byte-exact tests)
};

// At program start: picks the mode from the locale, puts the keyboard in line mode
// with echo, and makes every way out leave the terminal usable.
void console_start();
// Tests: read typed lines from in_fd and write the console to out_fd.
void console_attach(int in_fd, int out_fd, ConsoleMode mode);

void console_put(const char* bytes, int32_t length);
void console_put(Text text);
// Everything collected so far reaches the terminal in one write.
void console_flush();
// How many writes have reached the terminal: one per screen update.
int64_t console_write_count();

// One typed line without its line end, in code page 437, cut to capacity.
// Returns the length, or -1 at the end of keyboard input.
int32_t console_read_line(char* line, int32_t capacity);
// One typed line as the bytes typed (for the command interpreter).
int32_t console_read_raw_line(char* line, int32_t capacity);
// Characters, not bytes, in a raw typed line.
int32_t console_character_count(const char* line, int32_t length);

// Runs a typed line through the interpreter named by COMSPEC and waits for it;
// skipped silently when there is none or it cannot start.
void console_run_command(const char* line, int32_t length);

// Every byte to the descriptor, again after an interrupt: 0, or the errno of the
// failure (ENOSPC when nothing more goes in). Safe in a signal handler.
int write_fully(int fd, const char* bytes, int64_t length);

// Leaves the terminal usable and ends the program.
[[noreturn]] void console_exit(int status);
// The error report: a line break, "run-time error Fnnnn: STATEMENT(name)", "- message"; status 1.
[[noreturn]] void console_error_report(Text code, Text statement, Text name, Text message);
