#pragma once
// The high-score file "d&v.rez": 25 records that are at once the stored table and the
// picture the high-score screen prints line by line.
#include <cstdint>

#include "io/record.hpp"
#include "io/record_file.hpp"

inline constexpr Text SCORE_FILE_NAME = "d&v.rez";
// One column per board size, 6 x 6 to 9 x 9, of 20 ranked entries.
inline constexpr int32_t SCORE_COLUMNS = 4;
inline constexpr int32_t SCORE_RANKS = 20;
inline constexpr int32_t SMALLEST_BOARD = 6;

struct ScoreEntry {
    Field<8> name;
    int32_t score;
};

// The table with the three header texts that survive a rewrite; rank k of a column
// is entries[column][k - 1].
struct ScoreTable {
    Field<79> title;
    Field<79> headings;
    Field<79> top_rule;
    ScoreEntry entries[SCORE_COLUMNS][SCORE_RANKS];
};

// Where the table is kept: "d&v.rez" in the current directory for a build from
// source, in the user's data directory (made when missing) for the installed game.
Text score_file_path();
// At start-up, where the table is kept in the user's data directory: the directory is
// made or found and can keep the table, or the program ends at once with a report
// that says why (io/data_directory.hpp). Nothing where the table is in the current one.
void check_score_directory();
// Writes the 25 default records; the file appears whole. If another game created
// the file meanwhile, that file is kept.
void create_score_file();
// Reads records 1 to 24 from the start of an open file. False when a score row is
// bad or missing; the table is then of no use.
bool load_score_table(RecordFile& file, ScoreTable& table);
// Replaces the file's contents by the 25 records of the table.
void save_score_table(RecordFile& file, const ScoreTable& table);
