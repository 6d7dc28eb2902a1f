#pragma once
// What each system provides to the portable layer of io/: the console device, the
// clock and the store behind record files. One back-end folder (posix/, windows/,
// web/) implements it, chosen by the build; nothing outside io/ includes this. (The
// back-end's one entry point for the tests is in io/testing.hpp.)
#include <cstdint>

#include "io/clock.hpp"
#include "io/eight_bit.hpp"
#include "io/record.hpp"
#include "io/store.hpp"
#include "io/window_size.hpp"

struct EditKeys;

// ---- Console device ----

// What the system found when the console was taken over.
struct ConsoleFacts {
    // The characters of the locale are code page 437 themselves.
    bool locale_is_cp437;
    // The terminal shows an 8-bit set, not UTF-8: the locale's set is neither UTF-8 nor
    // code page 437 and the terminal did not decode a UTF-8 character. NONE otherwise.
    EightBitSet eight_bit_set;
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
// Bytes typed but not yet read, the line still being typed included, moved out of the
// system's line input (without waiting) so that the program can show them itself: after
// the screen was lost, and as a read begins and ends; how many. An end of input typed
// among them (a Ctrl-D at a line's start) sets ended, and what follows it stays typed.
// 0 where the system keeps and shows them itself.
int32_t system_console_take_typed(char* bytes, int32_t capacity, bool& ended);
// How the system's line input takes the keys from now on.
enum class KeyboardInput : uint8_t {
    KEPT,     // the program is busy: lines are edited and kept unseen (they show when a read begins)
    ECHOED,   // a read waits: lines are edited and echoed
    ONE_KEY,  // a read of a line the program edits and echoes itself: each key as typed
};
// Nothing where the system echoes only while a read waits (and takes no typed bytes).
void system_keyboard_input(KeyboardInput input);
// The keys of the system's line input that erase and end.
void system_console_edit_keys(EditKeys& keys);
// Rows and columns of the window now; 0 when unknown.
WindowSize system_console_size();
// Asks the window to become rows x columns (the window-size request, ESC [ 8 ; rows ;
// columns t, which xterm and the VTE-based terminals answer by resizing) and waits a
// moment for the resize: true when the window has at least that size then. False at
// once where the console takes no such request.
bool system_console_ask_size(int32_t rows, int32_t columns);
// The keyboard back as the program found it (for a command, and on the way out).
void system_keyboard_restore();
// Line input with echo again (after a command).
void system_keyboard_line_mode();
// For a replay: every key reaches the program as it is pressed, without echo.
void system_keyboard_key_mode();
// One key waited for at most milliseconds: its byte, -1 when none came meanwhile (or
// the wait ended early), -2 when the keyboard input has ended or gives no keys.
int32_t system_console_key(int32_t milliseconds);
// Runs one command line through the interpreter and waits for it; nothing when it
// cannot start. The interpreter owns the keyboard meanwhile.
void system_run_command(const char* interpreter, const char* line);
// What a player of this system does when the start was refused for want of the ANSI
// driver (TERM names no terminal): a line for the error output (begun on a fresh line,
// ended by the program's last line end), empty where the PC's advice is the whole answer.
const char* system_refusal_advice();
// Bytes to the error output, written whole.
void system_error_write(const char* bytes, int32_t length);
// Bytes to the standard output as they are (no line-end translation), written whole:
// 0, or the system's error number. For the answers of options, with no console started.
int system_output_write(const char* bytes, int32_t length);
[[noreturn]] void system_exit(int status);

// ---- Clock ----

// The local time, read afresh at every call; never blocks.
TimeOfDay system_time_of_day();
// A relative sleep (an absolute one would wait for ever under a faked clock).
void system_sleep_milliseconds(int32_t milliseconds);

// ---- Record-file store ----
// The record files (io/record_file.cpp) own RecordFile and decide every step: the
// open's fallbacks, the temporary's name, the copy of the records kept, whether a
// rewrite replaces the file or goes over its bytes, when the lock is taken. A store
// does what it is told on one file and answers facts. What it keeps of an open file
// (handles, its lock) is a type of its own in RecordFile::store, which it alone reads
// (a back-end's header says its size and checks that it fits). A zeroed StoreState is
// a file with nothing open. Each returns 0 or a status number of io/store.hpp.

// Which of a new or an existing file's two handles an operation is on.
enum class StoreHandle : uint8_t { OPEN_FILE, NEW_CONTENTS };

// A separator of the directories in a path.
bool system_is_separator(char c);
bool system_file_exists(const char* path);
// The file that a rewrite of path replaces: path itself, or the file that the symbolic
// links under it name (which need not exist). False for a loop or a path too long.
bool system_follow_links(const char* path, char* target);
// A number that differs between processes, for the names of temporaries.
uint32_t system_process_mark();

// Opens the existing plain file at path with the access asked; what is not a plain
// file (a FIFO, a device, a directory) is refused (STATUS_ACCESS_REFUSED) without
// blocking. STATUS_FILE_NOT_FOUND when there is none.
int32_t system_open(StoreState& store, const char* path, bool read, bool write);
// A new, empty file at path, open for reading and writing; an existing one is an error.
int32_t system_create(StoreState& store, const char* path);
// The new contents of a rewrite at path beside the file, empty, with the permissions a
// plain creation gives but always readable and writable by its owner. Where the name
// may have been left by a rewrite that was killed (reuse), such a leftover is taken
// over. STATUS_FILE_EXISTS when the name is someone else's: another is tried.
int32_t system_take_temporary(StoreState& store, const char* path, bool reuse);
// True when path (through symbolic links) names the open file.
bool system_names_this_file(StoreState& store, const char* path);
// How many names (hard links) the open file has.
int32_t system_name_count(StoreState& store, int32_t& count);
// The new contents get the open file's owner and group (at least its group) and its
// mode bits or attributes; false when what makes it shareable cannot be kept.
bool system_make_like(StoreState& store);
int32_t system_size(StoreState& store, int64_t& size);
// Up to capacity bytes from the offset of the open file; got is 0 at its end.
int32_t system_read_at(StoreState& store, int64_t offset, char* bytes, int32_t capacity, int32_t& got);
// Every byte after those written to the handle before, or a status (a full disk, a size
// limit: STATUS_NO_SPACE).
int32_t system_append(StoreState& store, StoreHandle which, const char* bytes, int64_t length);
// Every byte over the open file's own at the offset, or a status.
int32_t system_write_over(StoreState& store, int64_t offset, const char* bytes, int64_t length);
// Room for the open file to be size bytes long taken now, so that a full disk shows
// before an old byte changes: STATUS_NO_SPACE then, and the file as it was. 0 where the
// system cannot take room ahead (the write finds out).
int32_t system_reserve(StoreState& store, int64_t size);
// The open file ends at size.
int32_t system_cut(StoreState& store, int64_t size);
// Everything written to the handle is on the disk.
int32_t system_flush(StoreState& store, StoreHandle which);
// The new contents, at temporary, take the name target in place of the open file,
// which is closed; they are the open file from then on.
int32_t system_replace(StoreState& store, const char* temporary, const char* target);
// A first creation: the new contents at temporary take the name target unless a file
// has it by then (placed false: the new contents stay where they are). When placed
// they are the open file from then on.
int32_t system_place_new(StoreState& store, const char* temporary, const char* target, bool& placed);
// The new contents go, and their name with them.
void system_drop_temporary(StoreState& store, const char* temporary);
// Closes what is open of the file (the lock is given up before).
int32_t system_close(StoreState& store);

// ---- Sharing: the lock and the storage of the tables ----
// How a store's files are shared with other programs. The POSIX store's file system is
// shared itself, and flock locks an update (posix/sharing.cpp); in a browser each tab
// has a file system of its own in memory, the site's storage and its Web Locks stand for
// the shared one (web/sharing.cpp); on Windows a named mutex locks (windows/sharing.cpp).
// A new store (a network one) answers these, and writes a store or uses one.

// Brings path up to date with what the others last put under that name.
void system_share_refresh(const char* path);
// The lock is taken before the file is opened (a lock by name), not after (a lock of
// the open file).
bool system_share_lock_before_open();
// Takes the exclusive lock of an update of the file at path, held until
// system_share_unlock or the file's close: true when held. False when nothing is locked:
// the system has no locks, or none without an open file. The file under the name is up
// to date once the lock is held.
// What it keeps of the lock is a type of its own in share; store is the open file.
bool system_share_lock(ShareState& share, StoreState& store, const char* path);
void system_share_unlock(ShareState& share, const char* path);
// A new file, or new contents, took the name: from now on the others see them.
int32_t system_share_publish(const char* path);

// ---- Language ----

// The language the system itself is in, for the texts when no variable names one:
// a name such as "en-US", or empty. The page's choice on the web (it may change
// while the program waits), the user's interface language on Windows; nothing on
// the POSIX systems, whose language is the locale's variables alone.
Text system_language();

// ---- Directories ----
// These answer 0 or the system's error number of the refusal (never an interruption).

// A directory at path for its owner only (mode 0700), made when missing: 0 when one is
// there afterwards. Its parents are made by the caller first.
int32_t system_make_directory(const char* path);
// The directory at path takes new files (it may be written and searched).
int32_t system_directory_takes_files(const char* path);
// The file at path may be read and written; ENOENT's number (or the system's own) when
// there is none.
int32_t system_file_read_write(const char* path);
// True when the error number means that the file is not there.
bool system_error_is_missing(int32_t error);
// The system's own words for an error number (valid until the next call).
const char* system_error_text(int32_t error);
// The home directory that the user database gives the user; null when none.
const char* system_user_home();
