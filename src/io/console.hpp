#pragma once
// The console layer: makes the system's console behave like the PC console with its
// ANSI driver. Output collects in one buffer and reaches the console in one write
// per screen update; typed lines come in as code page 437.
#include <cstdint>

#include "io/ansi_filter.hpp"
#include "io/record.hpp"
#include "io/window_size.hpp"

// What the program writes: the PC's screens, or the reader's plain lines, for which the
// console sets no scroll region and never repaints (the lines stand as they were said).
enum class ConsoleOutput : uint8_t { SCREENS, LINES };

// At program start: picks the mode from the locale, puts the keyboard in line mode
// with echo, and makes every way out leave the console usable.
void console_start(ConsoleOutput written = ConsoleOutput::SCREENS);
// The console interprets escape sequences with no driver to load: TERM names a
// terminal, or the system's console switched its own escape processing on.
bool console_interprets_escapes();

void console_put(const char* bytes, int32_t length);
void console_put(Text text);
// Everything collected so far reaches the console in one write.
void console_flush();

// A window smaller than the PC screen (80 x 25) that did not grow when asked (a
// terminal that takes the window-size request): its size, for the notice that says
// so; else 0 x 0, a window of unknown size too.
WindowSize console_small_window();
// After the notice: the program waits until the window is made large enough or Enter
// is pressed.
void console_wait_for_window();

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

// What leaves the console usable, for the back-end's interrupt handlers: normal
// attributes, nothing concealed, the whole screen scrolling. Safe in a signal handler.
Text console_leaving_text();
// The longest text console_leaving_text() gives: every piece at once (ASCII back in G0
// on an 8-bit terminal, a taller window's scroll region, line wrap turned off, the 25
// rows of a double-width 40-column screen).
// Every buffer that holds the text is sized by it; the console layer checks at compile
// time that its pieces add up to it.
inline constexpr int32_t LEAVING_TEXT_CAPACITY = 170;

// Bytes to the standard output or the error output as they are, with no console
// started: for the answers of options. True when written whole.
bool output_bytes(const char* bytes, int32_t length);
void error_bytes(const char* bytes, int32_t length);

// Leaves the console usable and ends the program.
[[noreturn]] void console_exit(int status);
// The error report: a line break, "run-time error Fnnnn: STATEMENT(name)", "- message"; status 1.
// Its four texts are named where it is made (ErrorReport{.code = ..., ...}).
struct ErrorReport {
    Text code;
    Text statement;
    Text name;
    Text message;
};
[[noreturn]] void console_error_report(const ErrorReport& report);
