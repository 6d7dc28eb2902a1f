// The high-score update on any file under "d&v.rez" (a plain file, a symbolic link to
// one, a link to nothing yet, or none), after a loss or a win. A table the reader
// accepted takes a win at its rank and is otherwise untouched; one it refused, or a
// loss, leaves the bytes as they were; a missing table is created whole. Whatever
// was written, the reader accepts it; a link stays the same link, and nothing but the
// table is left in the directory. Only a file too short for its header may end the
// program, and then with the error report and the bytes as they were.
//
// The record files find the records the record rule finds (a line feed ends one, a last
// one without it counts, every Ctrl-Z at the very end is no data), however long a record
// or that run of Ctrl-Z. The first byte's high bits may pad the file past 64 KiB in ways
// the rule says change nothing: a record stretched after a CR of its own, or more Ctrl-Z
// at the end; the padded file reads as the table the file gives unpadded, and a win
// rewrites it as the usual 1851-byte table.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "io/console.hpp"
#include "io/record_file.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"
#include "scores/high_scores.hpp"
#include "scores/score_file.hpp"

namespace {

constexpr const char* TABLE = "d&v.rez";
constexpr const char* TARGET = "table";

enum Shape : uint8_t { PLAIN, LINK, LINK_TO_NOTHING, MISSING };

struct Game {
    int32_t player_points;
    int32_t n;
    Field<8> name;
    int32_t computer_points;
};

Game game;
ScoreTable default_table;

bool same_table(const ScoreTable& a, const ScoreTable& b) {
    if (std::memcmp(a.title.bytes, b.title.bytes, 79) != 0 ||
        std::memcmp(a.headings.bytes, b.headings.bytes, 79) != 0 ||
        std::memcmp(a.top_rule.bytes, b.top_rule.bytes, 79) != 0) {
        return false;
    }
    for (int32_t c = 0; c < SCORE_COLUMNS; ++c) {
        for (int32_t k = 0; k < SCORE_RANKS; ++k) {
            if (std::memcmp(a.entries[c][k].name.bytes, b.entries[c][k].name.bytes, 8) != 0 ||
                a.entries[c][k].score != b.entries[c][k].score) {
                return false;
            }
        }
    }
    return true;
}

// The win in front of the first strictly smaller score of its column.
void rank_win(ScoreTable& table) {
    ScoreEntry(&column)[SCORE_RANKS] = table.entries[game.n - SMALLEST_BOARD];
    for (int32_t k = 0; k < SCORE_RANKS; ++k) {
        if (column[k].score < game.player_points) {
            for (int32_t later = SCORE_RANKS - 1; later > k; --later) column[later] = column[later - 1];
            column[k] = ScoreEntry{game.name, game.player_points};
            return;
        }
    }
}

void update() {
    static const int input = pipe_with_input("");
    // The Enter that ends the table's pause.
    const int enter = pipe_with_input("\n\n");
    console_attach(enter, null_output(), ConsoleMode::UTF8);
    terminal_reset();
    update_high_scores(Points{game.player_points, game.computer_points}, game.n, game.name);
    console_attach(input, null_output(), ConsoleMode::UTF8);
    close(enter);
}

void update_in_child(const uint8_t*, size_t) { update(); }

int32_t points(const uint8_t* bytes) { return (bytes[0] << 8 | bytes[1]) % 811 - 405; }

// The bytes padded as the first byte's high bits say: 0 none, 63 a run of Ctrl-Z added
// at the end, any other the record of that number less one stretched after a CR (none
// when there is no such record). The length past 64 KiB is from the second byte's.
std::string padded(const std::string& contents, int pad, int length_step) {
    const size_t length = 65537 + static_cast<size_t>(length_step) * 4099;
    if (pad == 0) return contents;
    size_t data_end = contents.size();
    while (data_end > 0 && contents[data_end - 1] == '\x1a') --data_end;
    if (pad == 63) return contents + std::string(length, '\x1a');
    // The end of the record: its line feed, or the end of the data for a last one without it.
    size_t end = 0;
    for (int record = 0;; ++record) {
        if (end >= data_end) return contents;
        const size_t line_feed = contents.find('\n', end);
        const size_t record_end = line_feed == std::string::npos || line_feed >= data_end ? data_end : line_feed;
        if (record == pad - 1) {
            end = record_end;
            break;
        }
        end = record_end + 1;
    }
    std::string stretch = "\r";
    static const char PATTERN[] = "=\x1a\r \xdb";
    for (size_t k = 0; k < length; ++k) stretch += PATTERN[k % 5];
    stretch += '=';
    return contents.substr(0, end) + stretch + contents.substr(end);
}

// The records the program's record files find in the file.
int records_read(const char* path) {
    static RecordFile file;
    const std::string name = path;
    open_existing(file, Text(name.data(), static_cast<int32_t>(name.size())));
    static Field<1> byte;
    int count = 0;
    while (read_record(file, {read_aw(1, byte)}, RETURN_END_AND_ERROR) == 0) ++count;
    close_file(file);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_directory();
    clear_scratch_directory();
    create_score_file();
    FUZZ_CHECK(read_score_file(TABLE, default_table));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 14 || size > 100000) return 0;
    const auto shape = static_cast<Shape>(data[0] % 4);
    game.n = SMALLEST_BOARD + data[1] % SCORE_COLUMNS;
    game.player_points = points(data + 2);
    game.computer_points = points(data + 4);
    // A name as typed names become: no control bytes.
    for (int k = 0; k < 8; ++k) game.name.bytes[k] = data[6 + k] < 0x20 ? '?' : static_cast<char>(data[6 + k]);
    const std::string unpadded(reinterpret_cast<const char*>(data) + 14, size - 14);
    const std::string contents = padded(unpadded, data[0] / 4, data[1] / 4);
    const bool win = game.computer_points < game.player_points;

    clear_scratch_directory();
    const char* file = shape == PLAIN || shape == MISSING ? TABLE : TARGET;
    const bool existed = shape == PLAIN || shape == LINK;
    static ScoreTable before;
    bool readable = false;
    if (existed && contents.size() != unpadded.size()) {
        // What the padding must not change: the table of the file as it was.
        write_contents(file, unpadded);
        readable = read_score_file(file, before);
        FUZZ_CHECK(record_count(contents) == record_count(unpadded));
        clear_scratch_directory();
    }
    if (shape == LINK || shape == LINK_TO_NOTHING) FUZZ_CHECK(symlink(TARGET, TABLE) == 0);
    if (existed) write_contents(file, contents);
    const std::string listing = scratch_listing();

    bool too_short = false;
    if (existed) {
        FUZZ_CHECK(records_read(file) == record_count(contents));
        static ScoreTable padded_before;
        const bool padded_readable = read_score_file(file, padded_before);
        if (contents.size() != unpadded.size()) {
            FUZZ_CHECK(padded_readable == readable);
            FUZZ_CHECK(!readable || same_table(padded_before, before));
        }
        readable = padded_readable;
        before = padded_before;
        too_short = record_count(contents) < 4;
    } else {
        before = default_table;
        readable = true;
    }

    if (existed && !readable && win && too_short) {
        // The header's end of file ends the program with the error report.
        const int status = run_in_child(update_in_child, data, size);
        FUZZ_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        FUZZ_CHECK(file_contents(file) == contents);
        FUZZ_CHECK(scratch_listing() == listing);
        return 0;
    }
    // Returns here; an end of the program would end the fuzzer, which reports it.
    update();

    if (shape != PLAIN && shape != MISSING) {
        char link[64] = {};
        FUZZ_CHECK(readlink(TABLE, link, sizeof link - 1) == static_cast<ssize_t>(std::strlen(TARGET)));
        FUZZ_CHECK(std::strcmp(link, TARGET) == 0);
    }
    FUZZ_CHECK(scratch_listing() == (shape == PLAIN || shape == MISSING ? "d&v.rez/" : "d&v.rez/table/"));
    if (existed && (!readable || !win)) {
        FUZZ_CHECK(file_contents(file) == contents);
        return 0;
    }
    static ScoreTable after;
    FUZZ_CHECK(read_score_file(file, after));
    // A win's rewrite is the usual table, whatever the old file's records were; a loss
    // here found no file and created the default one.
    FUZZ_CHECK(file_contents(file).size() == (win ? 1851u : 1829u));
    if (win) rank_win(before);
    FUZZ_CHECK(same_table(before, after));
    return 0;
}
