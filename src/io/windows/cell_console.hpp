#pragma once
// A Windows console that does not process escape sequences (older consoles, wine's
// console window) drawn through its own cells: the bytes the program writes go into a
// screen model, which is the PC's text memory in effect, and every cell that changed is
// written with its character and attribute (WriteConsoleOutputW), the cursor put where
// the model has it.
#include <windows.h>

#include <cstdint>

// Whether the console processes escape sequences, by what it does with one: a console
// that does keeps the cursor where it was for the normal rendition (ESC [ 0 m); one that
// only accepts the mode shows the sequence as text and moves the cursor, and the cells
// are blanked again. Nothing is asked of the keyboard.
bool console_processes_sequences(HANDLE out);

// From now on the console is drawn through its cells, from the top left of its window.
void cell_console_start(HANDLE out);
// The bytes (UTF-8 and the escape sequences of the console layer) drawn: 0 or the
// system's error number.
int cell_console_write(HANDLE out, const char* bytes, int64_t length);
// What the console echoed of a typed line (the bytes, CR LF for its end), so that the
// model shows what the console does.
void cell_console_echoed(const char* bytes, int32_t length);
