#pragma once
// What each system provides to the portable layer of io/: the console device, the
// clock and the store behind record files. One back-end folder (posix/, windows/,
// web/) implements it, chosen by the build; nothing outside io/ includes this.
#include <cstdint>

struct RecordFile;

// ---- Console device ----

// What the system found when the console was taken over.
struct ConsoleFacts {
    // The characters of the locale are code page 437 themselves.
    bool locale_is_cp437;
    // The console interprets escape sequences by itself (a terminal, or a console whose
    // escape processing was switched on).
    bool interprets_escapes;
    // Rows and columns of the window; 0 when unknown (not a terminal).
    int32_t rows;
    int32_t columns;
    // The console draws double-width lines (ESC # 6) whatever the environment says.
    bool draws_double_width;
};

// First of all makes sure the standard input, output and error are open (so that no
// file of the program's can take their place); saves the keyboard modes, sets line
// input with echo, and arranges that every way out (interrupts included) writes
// console_leaving_text() and restores the modes.
void system_console_start(ConsoleFacts& facts);
// Tests: the console reads from and writes to these descriptors, unchanged.
void system_console_attach(int in_fd, int out_fd);
// Every byte reaches the console: 0, or the system's error number of the failure
// (never an interruption: those are waited out).
int system_console_write(const char* bytes, int64_t length);
// Some typed bytes: how many, 0 at the end of input, -1 after an error, or
// CONSOLE_INTERRUPTED when the wait ended because the screen was lost (see below).
int32_t system_console_read(char* bytes, int32_t capacity);
inline constexpr int32_t CONSOLE_INTERRUPTED = -2;
// True once after the window lost what the program drew on it: the program was
// stopped and resumed, or the window changed its size. A back-end without such
// events always returns false (and its reads never return CONSOLE_INTERRUPTED).
bool system_console_screen_lost();
// After the screen was lost: bytes typed but not yet read, the line still being typed
// included, moved out of the system's line input (without waiting) so that the program
// can show them again; how many. 0 where the system keeps and shows them itself.
int32_t system_console_take_typed(char* bytes, int32_t capacity);
// Rows and columns of the window now; 0 when unknown.
void system_console_size(int32_t& rows, int32_t& columns);
// The keyboard back as the program found it (for a command, and on the way out).
void system_keyboard_restore();
// Line input with echo again (after a command).
void system_keyboard_line_mode();
// Runs one command line through the interpreter and waits for it; nothing when it
// cannot start. The interpreter owns the keyboard meanwhile.
void system_run_command(const char* interpreter, const char* line);
// Bytes to the error output, written whole.
void system_error_write(const char* bytes, int32_t length);
[[noreturn]] void system_exit(int status);

// ---- Clock ----
// (time_of_day and sleep_milliseconds of io/clock.hpp are the back-end's.)

// ---- Record-file store ----
// Each returns 0 or a status number of io/record_file.hpp.

bool system_file_exists(const char* path);
// Opens file.name for reading and writing, else reading, else writing; with write
// access under an exclusive lock held until close. Sets handle, can_read, can_write, locked.
// What is not a plain file (a FIFO, a device, a directory) is refused without blocking.
int32_t system_open(RecordFile& file);
// A new, empty file under file.name, open for reading and writing; an existing one is an error.
int32_t system_create(RecordFile& file);
int32_t system_size(RecordFile& file, int64_t& size);
// Up to capacity bytes from the offset of the file under the name; got is 0 at its end.
int32_t system_read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got);
// Starts the new contents beside the file (beside the file that a symbolic link under
// the name names), holding its bytes before file.position; with no file under the name
// (file.handle < 0) an empty new file for a first creation. Where a new file would lose
// something of the old one, sets in_place: the rewrite then goes over the old bytes.
int32_t system_begin_rewrite(RecordFile& file);
// Appends bytes to the new contents while staged, else to the file itself.
int32_t system_write(RecordFile& file, const char* bytes, int32_t length);
// Makes the new contents the file in one step. The old file's handle is closed and the
// new contents' handle is left in new_handle, which the record files then use as the
// file (-1 when the file was rewritten in place and stays open as it was). For a first
// creation placed is false when a file of the name appeared meanwhile: that one stays
// and the new contents are dropped (nothing is open then).
int32_t system_put_in_place(RecordFile& file, bool& placed);
// The new contents go; the file stays as it was.
void system_abandon(RecordFile& file);
// Closes what is open of the file (new contents should have been placed or abandoned).
int32_t system_close(RecordFile& file);

// ---- The user's data directory ----

// Makes the directory and its missing parents, each for its owner only (mode 0700);
// an existing directory is left as it is. False when one could not be made.
bool system_make_private_directory(const char* path);
