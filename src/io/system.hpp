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
};

// Saves the keyboard modes, sets line input with echo, and arranges that every way
// out (interrupts included) writes console_leaving_text() and restores the modes.
void system_console_start(ConsoleFacts& facts);
// Tests: the console reads from and writes to these descriptors, unchanged.
void system_console_attach(int in_fd, int out_fd);
// Every byte reaches the console: 0, or the system's error number of the failure.
int system_console_write(const char* bytes, int64_t length);
// Some typed bytes: how many, 0 at the end of input, -1 after an error.
int32_t system_console_read(char* bytes, int32_t capacity);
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
int32_t system_open(RecordFile& file);
// A new, empty file under file.name, open for reading and writing; an existing one is an error.
int32_t system_create(RecordFile& file);
int32_t system_size(RecordFile& file, int64_t& size);
// Up to capacity bytes from the offset of the file under the name; got is 0 at its end.
int32_t system_read_at(RecordFile& file, int64_t offset, char* bytes, int32_t capacity, int32_t& got);
// Starts the new contents beside the file, holding its bytes before file.position;
// with no file under the name (file.handle < 0) an empty new file for a first creation.
// Sets staged.
int32_t system_begin_rewrite(RecordFile& file);
// Appends bytes to the new contents while staged, else to the file itself.
int32_t system_write(RecordFile& file, const char* bytes, int32_t length);
// Makes the new contents the file in one step; afterwards the handle is the new file.
// For a first creation placed is false when a file of the name appeared meanwhile:
// that one stays and the new contents are dropped (nothing is open then).
int32_t system_put_in_place(RecordFile& file, bool& placed);
// The new contents go; the file stays as it was.
void system_abandon(RecordFile& file);
// Closes what is open of the file (new contents should have been placed or abandoned).
int32_t system_close(RecordFile& file);

// ---- The user's data directory ----

// Makes the directory and its missing parents, each for its owner only (mode 0700);
// an existing directory is left as it is. False when one could not be made.
bool system_make_private_directory(const char* path);
