/*
 * Keeps the score table in a text file of fixed-layout records: title, blank line, headings, rule,
 * twenty score rows and a closing rule. Creating and saving both go through write_score_row, and
 * load_score_table reads the rows back by the same character widths, so a change to the row layout
 * must be made in both. A caller opens the file, loads, alters the table, saves and closes;
 * create_score_file opens and closes its file itself. Saving needs a loaded table, since the
 * title, headings and top rule are written from it.
 */
#include "scores/score_file.hpp"

#include "build_options.hpp"
#include "io/data_directory.hpp"

namespace {

// Box characters of code page 437.
constexpr char HORIZONTAL = '\xC4';
constexpr char DOWN_TEE[] = "\xC2";
constexpr char UP_TEE[] = "\xC1";
constexpr char SMILE[] = "\x02";

// 17, 18, 18 and 19 horizontal lines joined by the tee: the column separators stand on the tees.
consteval Field<75> rule(const char (&tee)[2]) {
    // The tees fall at characters 18, 37 and 56 after the control blank, where the rows put their
    // bars: 16 characters of entry and a blank before the first, 18 between bars.
    return padded<75>(repeated(17, HORIZONTAL), tee, repeated(18, HORIZONTAL), tee, repeated(18, HORIZONTAL), tee,
                      repeated(19, HORIZONTAL));
}

constexpr Field<75> DEFAULT_TITLE =
    padded<75>(SMILE, repeated(16, ' '), "D U K A L O   I   V E N T I R - T O P  8 0", repeated(15, ' '), SMILE);
constexpr Field<69> DEFAULT_HEADINGS =
    padded<69>("       6 x 6              7 x 7              8 x 8              9 x 9");
constexpr Field<75> DEFAULT_TOP_RULE = rule(DOWN_TEE);
constexpr Field<75> CLOSING_RULE = rule(UP_TEE);
// A rewrite writes the closing rule in its 79-character form.
constexpr Field<79> REWRITTEN_CLOSING_RULE = padded<79>(CLOSING_RULE);
constexpr Field<8> DEFAULT_NAME = padded<8>("    T&K");
// Fills the four-character score exactly, and any higher score ranks ahead of it.
constexpr int32_t DEFAULT_SCORE = -999;

// Rank k, a dot, name, blank, score, for each column; " │ " (byte 179) between columns.
void write_score_row(RecordFile& file, int32_t k, const ScoreEntry (&row)[SCORE_COLUMNS]) {
    // With the control blank, 4 characters stand before the first name, 13 hold each name, blank
    // and score, and 6 lie between columns: 74 in all.
    write_file_record(file, {" ",      iw(2, k), ".", row[0].name, " ", iw(4, row[0].score),
                             " \xB3 ", iw(2, k), ".", row[1].name, " ", iw(4, row[1].score),
                             " \xB3 ", iw(2, k), ".", row[2].name, " ", iw(4, row[2].score),
                             " \xB3 ", iw(2, k), ".", row[3].name, " ", iw(4, row[3].score)});
}

}  // namespace

Text score_file_path() { return SCORES_IN_USER_DATA ? data_file_path(SCORE_FILE_NAME) : SCORE_FILE_NAME; }

void check_score_directory() {
    if (SCORES_IN_USER_DATA) {
        check_data_directory(SCORE_FILE_NAME);
    }
}

void create_score_file() {
    static RecordFile file;
    create_missing_file(file, score_file_path());
    write_file_record(file, {" ", DEFAULT_TITLE});
    write_file_record(file, {" "});
    write_file_record(file, {" ", DEFAULT_HEADINGS});
    write_file_record(file, {" ", DEFAULT_TOP_RULE});
    ScoreEntry row[SCORE_COLUMNS];
    // One row serves all ranks, as only the rank number differs between the default rows.
    for (ScoreEntry& entry : row) {
        entry = ScoreEntry{DEFAULT_NAME, DEFAULT_SCORE};
    }
    for (int32_t k = 1; k <= SCORE_RANKS; ++k) {
        write_score_row(file, k, row);
    }
    write_file_record(file, {" ", CLOSING_RULE});
    close_file(file);
}

bool load_score_table(RecordFile& file, ScoreTable& table) {
    // A80 into a 79-character text takes positions 2 to 80 of the record.
    read_record(file, {read_aw(80, table.title)}, RETURN_NONE);
    // The blank record holds nothing to keep; saving writes it anew.
    read_record(file, {}, RETURN_NONE);
    read_record(file, {read_aw(80, table.headings)}, RETURN_NONE);
    read_record(file, {read_aw(80, table.top_rule)}, RETURN_NONE);
    // The rank numbers, dots and separators are skipped unread.
    Field<4> rank_part;
    Field<6> separator_part;
    Field<1> blank_part;
    for (int32_t k = 0; k < SCORE_RANKS; ++k) {
        // The table is stored by column but the file by rank, so one record fills rank k + 1 of
        // all four columns.
        ScoreEntry* row[SCORE_COLUMNS] = {&table.entries[0][k], &table.entries[1][k], &table.entries[2][k],
                                          &table.entries[3][k]};
        const int32_t status = read_record(
            file,
            {read_aw(4, rank_part), read_aw(8, row[0]->name), read_aw(1, blank_part), read_iw(4, row[0]->score),
             read_aw(6, separator_part), read_aw(8, row[1]->name), read_aw(1, blank_part), read_iw(4, row[1]->score),
             read_aw(6, separator_part), read_aw(8, row[2]->name), read_aw(1, blank_part), read_iw(4, row[2]->score),
             read_aw(6, separator_part), read_aw(8, row[3]->name), read_aw(1, blank_part), read_iw(4, row[3]->score)},
            RETURN_END_AND_ERROR);
        if (status != 0) {
            // Rows before the bad one are already in the table, and the file stays open for the
            // caller to close.
            return false;
        }
    }
    return true;
}

void save_score_table(RecordFile& file, const ScoreTable& table) {
    // Loading leaves the file after record 24, so writing must first go back to the start.
    rewind_file(file);
    write_file_record(file, {" ", table.title});
    write_file_record(file, {" "});
    write_file_record(file, {" ", table.headings});
    write_file_record(file, {" ", table.top_rule});
    for (int32_t k = 1; k <= SCORE_RANKS; ++k) {
        const ScoreEntry row[SCORE_COLUMNS] = {table.entries[0][k - 1], table.entries[1][k - 1],
                                               table.entries[2][k - 1], table.entries[3][k - 1]};
        write_score_row(file, k, row);
    }
    write_file_record(file, {" ", REWRITTEN_CLOSING_RULE});
}
