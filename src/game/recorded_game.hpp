#pragma once
// Recorded games: the text format of doc/recorded-games.md, read from and written to
// byte buffers. Pure: no system, no heap; a server links it as it is.
#include <cstdint>

// The first line of every file of recorded games.
inline constexpr char RECORDING_HEADER[] = "dukalo recorded games 1";

// The limits, stated in the format's document and refused when passed.
inline constexpr int32_t RECORDING_LINE_LIMIT = 256;        // bytes of one line, its line end excluded
inline constexpr int32_t RECORDING_GAME_LIMIT = 16384;      // bytes of one game, from "game" to its end
inline constexpr int32_t RECORDED_LINES_LIMIT = 400;        // typed lines of one game
inline constexpr int32_t TYPED_LINE_LIMIT = 60;             // bytes of one typed line, as the game read it
inline constexpr int32_t PROGRAM_VERSION_LIMIT = 32;        // bytes of the program's version
inline constexpr int64_t RECORDING_FILE_LIMIT = 1LL << 30;  // bytes of a whole file
inline constexpr int32_t RECORDED_NAME_BYTES = 8;

struct TypedLine {
    char bytes[TYPED_LINE_LIMIT];
    int32_t length;
    // Its line in the file, counted from 1, for the verdicts.
    int32_t file_line;
};

struct RecordedGame {
    char version[PROGRAM_VERSION_LIMIT];
    int32_t version_length;
    int32_t size;
    int32_t seed;
    // As the table keeps it: 8 bytes, blank padded.
    char name[RECORDED_NAME_BYTES];
    int32_t line_count;
    TypedLine lines[RECORDED_LINES_LIMIT];
    // Left with i at the move prompt: no end seconds.
    bool left;
    int32_t end_seconds;
    // The file lines of "game" and of its last line.
    int32_t first_line;
    int32_t last_line;
};

// Where the reader stands in a file: set to {} before the first byte.
struct RecordingReader {
    int64_t offset;
    int32_t line;
    bool header_read;
};

enum class ReadOutcome : uint8_t {
    GAME,     // a whole game read
    END,      // the file ended after its last game
    MORE,     // the bytes end inside a game or a line: give the rest (not final yet)
    REFUSED,  // not the format: the refusal says which line and why
};

// Why a file is refused, or a game illegal: a file line and a reason in a few words.
struct Refusal {
    int32_t line;
    char reason[96];
    int32_t reason_length;
};

// Reads the next game from bytes[0..length), which hold the file from reader.offset on;
// final says that the file ends there. On GAME and END the reader has moved past what
// it read; on MORE nothing was taken (give the same bytes again with more after them).
ReadOutcome read_recorded_game(RecordingReader& reader, const char* bytes, int32_t length, bool final,
                               RecordedGame& game, Refusal& refusal);

// The format's text of one game (its lines, each ended by LF) in out, or -1 when it does
// not fit in capacity. The header line is not included.
int32_t write_recorded_game(const RecordedGame& game, char* out, int32_t capacity);

// Bytes as the format quotes them: "..." with \\, \" and \xHH for every byte that is not
// printable ASCII. Returns the length written, or -1 when it does not fit.
int32_t quote_bytes(const char* bytes, int32_t length, char* out, int32_t capacity);
