#pragma once
// Record files: sequential text files read and written one record (one line) at a
// time through record layouts. On disk a record is its bytes followed by CR LF.
//
// A file opened for writing is rewritten beside itself: the first write after an
// open, read or rewind starts a new file in the same directory holding the records
// before the current position, and rewind or close puts it in place of the old one
// in one step. A rewrite cut short (no space, the program killed, the machine
// stopping) therefore leaves the old contents whole. An open with write access holds
// an exclusive lock until close, so the read and rewrite of one process exclude
// every other process that opens the same file. Where a new file cannot take the
// old one's place without losing something (a directory that takes no new file, other
// names of the file, its group), the file is rewritten in place under the same lock,
// the new bytes held back and written at once.
#include <cstdint>

#include "io/file_report.hpp"
#include "io/record.hpp"

inline constexpr int32_t FILE_BUFFER_CAPACITY = 4096;

enum class Rewrite : uint8_t {
    NONE,
    // New contents beside the file, holding the records before the position, that
    // take its name in one step.
    REPLACE,
    // A first creation: new contents that take the name only if no file has it yet.
    CREATE,
    // Over the old bytes, held back and written at once: where new contents would lose
    // something of the file (its other names, its owner or group, a directory that takes
    // no new file).
    IN_PLACE,
};

// One open file. Each caller owns one static instance; closed until opened.
struct RecordFile {
    bool is_open = false;
    bool can_read = false;
    bool can_write = false;
    // The exclusive lock of an update is held until close.
    bool locked = false;
    // The last transfer was a write: the next write appends instead of cutting.
    bool writing = false;
    // How the records written since the last open, read or rewind reach the file.
    Rewrite rewrite = Rewrite::NONE;
    // Byte offset of the next record (in the new contents while a rewrite is staged).
    int64_t position = 0;
    // Where the data ends: the size less the Ctrl-Z bytes at the very end.
    int64_t data_end = 0;
    bool data_end_known = false;
    int64_t buffer_offset = 0;
    int32_t buffer_length = 0;
    char buffer[FILE_BUFFER_CAPACITY] = {};
    // Bytes of a rewrite in place held back, to go over the old ones before position.
    int32_t held = 0;
    char held_bytes[FILE_BUFFER_CAPACITY] = {};
    // The path, NUL-terminated for the system; name_length excludes the NUL.
    char name[FILE_NAME_CAPACITY + 1] = {};
    int32_t name_length = 0;
    // The file a rewrite replaces (the name, or the file that symbolic links under it
    // name) and the new contents beside it.
    char target[FILE_NAME_CAPACITY + 1] = {};
    char temporary[TEMPORARY_NAME_CAPACITY] = {};
    StoreState store;
    ShareState share;
};

enum ReadReturns : uint8_t {
    RETURN_NONE,           // every outcome but a record read ends the program
    RETURN_END,            // the end of the file comes back as -1
    RETURN_END_AND_ERROR,  // and a bad record or a read error as its status number
};

bool file_exists(Text name);

// Opens for reading and writing, else reading only, else writing only, at the first record.
void open_existing(RecordFile& file, Text name);
// True with status 0 when open; false with a positive status, nothing open.
bool open_existing(RecordFile& file, Text name, int32_t& status);

// A new file that appears under the name, whole, at close; if a file of that name has
// appeared by then (another process created it first), that one is kept and the
// records written here are dropped.
void create_missing_file(RecordFile& file, Text name);

// 0 when a record was read and parsed; -1 at the end of the file; a positive status
// for a bad integer field or a read error. Outcomes the caller did not ask to have
// returned end the program with the error report.
int32_t read_record(RecordFile& file, ReadLayout layout, ReadReturns returns);
// The file's bytes as they stand from the position on, up to capacity: how many (0 at
// the end), or a negative status after a read error. The position moves past them.
int32_t read_file_bytes(RecordFile& file, char* bytes, int32_t capacity);
void write_file_record(RecordFile& file, Layout layout);
void rewind_file(RecordFile& file);
// Puts a rewrite in place and ends the connection; a file not open is left alone.
void close_file(RecordFile& file);
