#pragma once
// Entry points for the tests alone; the program never includes this header.
#include <cstdint>

#include "io/ansi_filter.hpp"
#include "io/console_files.hpp"
#include "io/record.hpp"

struct RecordFile;
struct ScreenModel;
struct TerminalState;

// The back-end's console reads from and writes to these descriptors, unchanged.
void system_console_attach(ConsoleFiles files);

// The console reads typed lines from in_fd and writes to out_fd, starting afresh.
void console_attach(int in_fd, int out_fd, ConsoleMode mode);
// How many writes have reached the console: one per screen update.
int64_t console_write_count();
// The 40-column screens with double-width lines or not (after console_attach: not).
void console_set_double_width(bool on);
// What the console has drawn, as the terminal shows it.
const ScreenModel& console_model();

const TerminalState& terminal_state();
// Back to the state of program start.
void terminal_reset();

// The environment is read again (after a test changed it).
void reread_environment();
// The language is chosen again by the variables, as if no --language had been given.
void language_forget_option();

// How many reads record files have asked of the store so far.
int64_t file_read_count();

// A new, empty file, open for writing at its start; an existing file is an error.
void create_file(RecordFile& file, Text name);
