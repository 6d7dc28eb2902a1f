#include "scores/high_scores.hpp"

#include "io/language.hpp"
#include "io/record_file.hpp"
#include "io/terminal.hpp"
#include "scores/score_file.hpp"

namespace {

constexpr int32_t SHOWN_RECORDS = 25;

// The reader's texts (English in po/en.po).
constexpr Text YOUR_PLACE = "Tvoje mjesto: ";
constexpr Text PLACE_IN = ". u tablici ";
constexpr Text NOT_PLACED = "Nisi u tablici ";
constexpr Text TABLE = "Tablica ";
constexpr Text UNREADABLE = "Tablica se ne moze citati.";
constexpr Text PRESS_ENTER = "Pritisni ENTER...";

// In front of the first strictly smaller score, so equal scores keep their places ahead.
// Returns the rank it took, 0 when none.
int32_t insert_result(ScoreTable& table, int32_t n, const Field<8>& player_name, int32_t player_points) {
    const int32_t column = n - SMALLEST_BOARD;
    if (column < 0 || column >= SCORE_COLUMNS) {
        return 0;
    }
    ScoreEntry(&entries)[SCORE_RANKS] = table.entries[column];
    for (int32_t i = 0; i < SCORE_RANKS; ++i) {
        if (entries[i].score < player_points) {
            for (int32_t k = SCORE_RANKS - 1; k > i; --k) {
                entries[k] = entries[k - 1];
            }
            entries[i] = ScoreEntry{player_name, player_points};
            return i + 1;
        }
    }
    return 0;
}

// Shows the file's records in green; true when all 25 were there.
bool show_records(RecordFile& file) {
    write_list({ESC "[32m"});
    for (int32_t k = 1; k <= SHOWN_RECORDS; ++k) {
        Field<79> line;
        if (read_record(file, {read_aw(79, line)}, RETURN_END_AND_ERROR) != 0) {
            return false;
        }
        write_record({" ", aw(77, line), NO_ADVANCE});
        if (k < SHOWN_RECORDS) {
            write_record({" "});
        } else {
            write_record({" ", ESC "[24;2H"});
        }
    }
    return true;
}

}  // namespace

void update_high_scores(Points points, int32_t n, const Field<8>& player_name) {
    static RecordFile file;
    static ScoreTable table;
    write_list({ESC "[=3h" ESC "[0m"});
    // create_score_file asks for the same path again and finds the same bytes.
    const Text name = score_file_path();
    if (!file_exists(name)) {
        create_score_file();
    }
    bool readable = true;
    if (points.computer < points.player) {
        open_existing(file, name);
        readable = load_score_table(file, table);
        if (readable) {
            insert_result(table, n, player_name, points.player);
            save_score_table(file, table);
            close_file(file);
        }
    }
    if (readable) {
        open_existing(file, name);
        const bool whole = show_records(file);
        // Closed before the wait: the open holds the file's lock, and another game's
        // update must not wait for this player's Enter.
        close_file(file);
        if (whole) {
            pause_for_enter(translated(ESC "[1;33m Pritisni ENTER..." ESC "[1A" ESC "[8m"));
        }
    }
    write_list({ESC "[0m" ESC "[2J"});
    close_file(file);
}

namespace {

// A name as the table holds it, without the blanks around it.
Text told_name(const Field<8>& name) {
    Text text = trimmed(name);
    while (text.length > 0 && text.bytes[0] == ' ') {
        text = Text(text.bytes + 1, text.length - 1);
    }
    return text;
}

void tell_sizes(const ScoreTable& table) {
    for (int32_t column = 0; column < SCORE_COLUMNS; ++column) {
        const int32_t n = SMALLEST_BOARD + column;
        tell_line({translated(TABLE), whole(n), " x ", whole(n), ":"});
        for (int32_t k = 1; k <= SCORE_RANKS; ++k) {
            const ScoreEntry& entry = table.entries[column][k - 1];
            tell_line({whole(k), ", ", told_name(entry.name), ", ", whole(entry.score)});
        }
    }
}

}  // namespace

void update_high_scores_told(Points points, int32_t n, const Field<8>& player_name) {
    static RecordFile file;
    static ScoreTable table;
    const Text name = score_file_path();
    if (!file_exists(name)) {
        create_score_file();
    }
    int32_t place = 0;
    bool readable = true;
    if (points.computer < points.player) {
        open_existing(file, name);
        readable = load_score_table(file, table);
        if (readable) {
            place = insert_result(table, n, player_name, points.player);
            save_score_table(file, table);
            close_file(file);
        }
    }
    if (readable) {
        open_existing(file, name);
        readable = load_score_table(file, table);
        // Closed before the wait, as at the drawn table.
        close_file(file);
    }
    if (!readable) {
        tell_line({translated(UNREADABLE)});
        close_file(file);
        return;
    }
    if (place > 0) {
        tell_line({translated(YOUR_PLACE), whole(place), translated(PLACE_IN), whole(n), " x ", whole(n), "."});
    } else if (points.computer < points.player) {
        tell_line({translated(NOT_PLACED), whole(n), " x ", whole(n), "."});
    }
    tell_sizes(table);
    while (tell_pause({translated(PRESS_ENTER), " "}) == REPEAT_KEY) {
        tell_sizes(table);
    }
}
