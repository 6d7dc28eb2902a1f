/*
 * Checks, replays and extends files of recorded games. Reading goes through one shared source,
 * whose window slides over the file while the checker takes one game after another from it; only
 * one reading can therefore be under way at a time. Verifying and the check before a replay run
 * through the whole file in one go, whereas the replay itself closes the file between games and
 * finds its place again from the window's position. Appending uses a file record of its own and
 * leaves that position alone.
 */
#include "control/recordings.hpp"

#include <cstdlib>
#include <cstring>

#include "game/game_check.hpp"
#include "io/console.hpp"
#include "io/file_report.hpp"
#include "io/record_file.hpp"

namespace {

// Room for the longest game and the line that passes its limit; games are read through
// it in turn.
constexpr int32_t WINDOW_CAPACITY = RECORDING_GAME_LIMIT + 4 * RECORDING_LINE_LIMIT;

Text path_text(const char* path) { return Text(path, static_cast<int32_t>(std::strlen(path))); }

void error_text(const char* text) { error_bytes(text, static_cast<int32_t>(std::strlen(text))); }

// Fills the buffer from its right end: 407 puts 7, 0 and 4 at indexes 11, 10 and 9, then writes
// three bytes from index 9. The do loop makes zero print as "0". The value must not be negative.
void error_number(int32_t value) {
    char digits[12];
    int32_t count = 0;
    do {
        digits[11 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value > 0 && count < 11);
    error_bytes(digits + 12 - count, count);
}

// "dukalo: FILE:LINE: reason"
void report(const char* path, const Refusal& refusal) {
    error_text("dukalo: ");
    error_text(path);
    error_text(":");
    error_number(refusal.line);
    error_text(": ");
    error_bytes(refusal.reason, refusal.reason_length);
    error_text("\n");
}

// The file read through a window, one game at a time.
struct GameSource {
    RecordFile file;
    RecordingCheck check;
    char window[WINDOW_CAPACITY];
    // Bytes at the front of the window that the checker has not yet used up.
    int32_t have;
    // The file offset of window[0]; window_start + have is thus the offset of the next byte to
    // read.
    int64_t window_start;
    // Set once a read brings no bytes, to tell the checker that nothing follows what the window
    // holds.
    bool final;
};
GameSource source;

// Opens the file for reading; false when it cannot be opened.
bool open_source(const char* path) {
    int32_t status = 0;
    if (!open_existing(source.file, path_text(path), status)) {
        return false;
    }
    // Checker and window start again together: used bytes are reckoned from the difference of
    // their offsets.
    start_recording_check(source.check);
    source.have = 0;
    source.window_start = 0;
    source.final = false;
    return true;
}

// The next game checked, its verdict line in out; END, or REFUSED with the refusal.
ReadOutcome next_checked(char* out, int32_t capacity, int32_t& out_length_out, Refusal& refusal) {
    for (;;) {
        const ReadOutcome outcome = check_next_game(source.check, source.window, source.have, source.final, out,
                                                    capacity, out_length_out, refusal);
        // The reader's offset counts from the start of the file. With window_start 1000, offset
        // 1300 and have 500, 300 bytes are used, the other 200 move to the front and window_start
        // becomes 1300. This is done before any return, so the next call starts where this one
        // stopped.
        const auto used = static_cast<int32_t>(source.check.reader.offset - source.window_start);
        std::memmove(source.window, source.window + used, static_cast<size_t>(source.have - used));
        source.have -= used;
        source.window_start = source.check.reader.offset;
        if (outcome != ReadOutcome::MORE) {
            return outcome;
        }
        const int32_t got = read_file_bytes(source.file, source.window + source.have, WINDOW_CAPACITY - source.have);
        // With a full window the read asks for no bytes, so its zero does not mean the end of the
        // file and must not set final.
        if (got < 0 || (got == 0 && source.have == WINDOW_CAPACITY)) {
            refusal = Refusal{source.check.reader.line + 1, "the file cannot be read", 23};
            return ReadOutcome::REFUSED;
        }
        source.have += got;
        // The loop then calls the checker once more, to judge what is left as the end of the file.
        source.final = got == 0;
    }
}

// Ends the program, so callers go on without a return as if the file were open.
void cannot_open(const char* path) {
    error_text("dukalo: ");
    error_text(path);
    error_text(": the file cannot be opened or read\n");
    std::exit(2);
}

}  // namespace

// A missing or empty file is fit, because append_recorded_game creates the one and writes the
// header into both.
void check_record_file(const char* path) {
    if (!file_exists(path_text(path))) {
        return;
    }
    // The array's size counts the terminator, which leaves room for one byte past the header.
    static char start[sizeof RECORDING_HEADER];
    if (!open_source(path)) {
        cannot_open(path);
    }
    const int32_t got = read_file_bytes(source.file, start, static_cast<int32_t>(sizeof start));
    close_file(source.file);
    if (got < 0) {
        cannot_open(path);
    }
    const int32_t header = static_cast<int32_t>(sizeof RECORDING_HEADER) - 1;
    const bool empty = got == 0;
    // That extra byte must end the header or be a blank, so a longer word that merely begins like
    // the header is refused.
    const bool recorded = got >= header && std::memcmp(start, RECORDING_HEADER, static_cast<size_t>(header)) == 0 &&
                          (got == header || start[header] == '\r' || start[header] == '\n' || start[header] == ' ');
    if (!empty && !recorded) {
        error_text("dukalo: ");
        error_text(path);
        error_text(": not a file of recorded games, left as it is\n");
        std::exit(2);
    }
}

void append_recorded_game(const char* path, const RecordedGame& game) {
    static RecordFile file;
    static char text[RECORDING_GAME_LIMIT];
    static char tail[FILE_BUFFER_CAPACITY];
    const int32_t length = write_recorded_game(game, text, RECORDING_GAME_LIMIT);
    // A game that cannot be written as text leaves the file untouched.
    if (length < 0) {
        return;
    }
    const Text name = path_text(path);
    bool fresh = true;
    if (file_exists(name)) {
        open_existing(file, name);
        // Read to the end: the rewrite keeps everything before the position.
        char last = '\n';
        int32_t got = 0;
        while ((got = read_file_bytes(file, tail, FILE_BUFFER_CAPACITY)) > 0) {
            fresh = false;
            last = tail[got - 1];
        }
        // Unread, the games before would be lost to the rewrite: the error report instead.
        if (got < 0) {
            report_file_error(-got, FileStatement::READ, name);
        }
        // A last line without its end would run into the new game; an empty record ends it first.
        if (!fresh && last != '\n') {
            write_file_record(file, {""});
        }
    } else {
        create_missing_file(file, name);
    }
    if (fresh) {
        write_file_record(file, {Text(RECORDING_HEADER)});
    }
    // One record a line: the record file ends each with CR LF.
    int32_t from = 0;
    // Only text up to a line feed is written: "a\nbc\n" gives the records "a" and "bc".
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] == '\n') {
            write_file_record(file, {Text(text + from, k - from)});
            from = k + 1;
        }
    }
    close_file(file);
}

void verify_recordings(const char* path) {
    if (!open_source(path)) {
        cannot_open(path);
    }
    // The lines go out a buffer at a time: one write for many games.
    static char lines[16 * VERDICT_LINE_CAPACITY];
    int32_t held = 0;
    Refusal refusal{};
    int32_t length = 0;
    bool written = true;
    ReadOutcome outcome = ReadOutcome::MORE;
    // Each verdict is written straight in behind those held, so a full VERDICT_LINE_CAPACITY must
    // be free at every call; the test below sends the buffer out before less than that remains.
    while ((outcome = next_checked(lines + held, VERDICT_LINE_CAPACITY, length, refusal)) == ReadOutcome::GAME) {
        held += length;
        if (held > static_cast<int32_t>(sizeof lines) - VERDICT_LINE_CAPACITY) {
            // The output call stands before written so that later lines are still sent after a
            // failed one.
            written = output_bytes(lines, held) && written;
            held = 0;
        }
    }
    // Sent before any refusal is reported, so the verdicts of the games ahead of it are not lost.
    written = output_bytes(lines, held) && written;
    close_file(source.file);
    if (outcome == ReadOutcome::REFUSED) {
        report(path, refusal);
        std::exit(2);
    }
    if (!written) {
        std::exit(2);
    }
    // An illegal game does not stop the run; it only changes the final status from 0 to 1.
    std::exit(source.check.illegal_games == 0 ? 0 : 1);
}

// Returns only when every game up to the end is legal. The first illegal one ends the program with
// status 1, a refused file with 2; the verdict lines are not shown.
void check_replay_file(const char* path) {
    if (!open_source(path)) {
        cannot_open(path);
    }
    static char line[VERDICT_LINE_CAPACITY];
    Refusal refusal{};
    int32_t length = 0;
    ReadOutcome outcome = ReadOutcome::MORE;
    while ((outcome = next_checked(line, VERDICT_LINE_CAPACITY, length, refusal)) == ReadOutcome::GAME) {
        if (!source.check.verdict.legal) {
            close_file(source.file);
            report(path, source.check.verdict.problem);
            std::exit(1);
        }
    }
    close_file(source.file);
    if (outcome == ReadOutcome::REFUSED) {
        report(path, refusal);
        std::exit(2);
    }
}

namespace {

// Kept as a pointer, so the caller's string must last as long as the replay.
const char* replay_path = nullptr;

// The file is open only while a game is read from it: an open holds its lock, and a game
// that records into the same file meanwhile must not wait for the whole replay.
bool reopen_at(int64_t offset) {
    int32_t status = 0;
    if (!open_existing(source.file, path_text(replay_path), status)) {
        return false;
    }
    static char skipped[FILE_BUFFER_CAPACITY];
    // Reads and drops bytes up to the offset. The last read is cut to what remains, so the
    // position lands exactly there; a file that has become shorter gives false and is closed.
    while (offset > 0) {
        const int32_t got = read_file_bytes(
            source.file, skipped, offset < FILE_BUFFER_CAPACITY ? static_cast<int32_t>(offset) : FILE_BUFFER_CAPACITY);
        if (got <= 0) {
            close_file(source.file);
            return false;
        }
        offset -= got;
    }
    return true;
}

}  // namespace

void open_replay(const char* path) {
    if (!open_source(path)) {
        cannot_open(path);
    }
    // Only the file is closed: the window and the checker keep their state for next_replay_game.
    close_file(source.file);
    replay_path = path;
}

bool next_replay_game(RecordedGame& game) {
    static char line[VERDICT_LINE_CAPACITY];
    Refusal refusal{};
    int32_t length = 0;
    // Bytes already in the window are not read again: with window_start 1300 and have 200, reading
    // resumes at 1500.
    if (!reopen_at(source.window_start + source.have)) {
        return false;
    }
    const ReadOutcome outcome = next_checked(line, VERDICT_LINE_CAPACITY, length, refusal);
    close_file(source.file);
    // The end of the file and a refusal both end the replay here, without a message.
    if (outcome != ReadOutcome::GAME) {
        return false;
    }
    // Copied out, since the checker's own game is reused for the next one.
    game = source.check.game;
    return true;
}
