#pragma once
// The high-score file as the tests expect it, built independently of the program's
// writer, and a fixture that runs every test in a directory of its own.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/files.hpp"
#include "harness/pty.hpp"
#include "harness/texts.hpp"

namespace score_files {

inline const std::string SCORE_FILE = "d&v.rez";

struct Entry {
    std::string name;  // 8 characters
    int score;
};
using Column = std::array<Entry, 20>;

struct Table {
    std::array<Column, 4> columns;
    // The 79-character texts of records 1, 3 and 4.
    std::string title;
    std::string headings;
    std::string top_rule;
};

// 17, 18, 18 and 19 horizontal lines (byte 196) joined by the given tee.
inline std::string rule(char tee) {
    const char line = '\xC4';
    return std::string(17, line) + tee + std::string(18, line) + tee + std::string(18, line) + tee +
           std::string(19, line);
}

inline const std::string TOP_RULE = rule('\xC2');
inline const std::string CLOSING_RULE = rule('\xC1');
inline const std::string DEFAULT_TITLE =
    "\x02" + std::string(16, ' ') + "D U K A L O   I   V E N T I R - T O P  8 0" + std::string(15, ' ') + "\x02";
inline const std::string DEFAULT_HEADINGS = "       6 x 6              7 x 7              8 x 8              9 x 9";
inline const std::string DEFAULT_NAME = "    T&K ";

inline std::string score_row(int k, const Table& table) {
    std::string row = " ";
    for (int c = 0; c < 4; ++c) {
        const Entry& entry = table.columns[static_cast<size_t>(c)][static_cast<size_t>(k - 1)];
        row += i2(k) + "." + padded_to(entry.name, 8) + " " + i4(entry.score);
        if (c < 3) {
            row += " \xB3 ";
        }
    }
    return row;
}

inline Table default_table() {
    Table table;
    for (Column& column : table.columns) {
        column.fill(Entry{DEFAULT_NAME, -999});
    }
    table.title = padded_to(DEFAULT_TITLE, 79);
    table.headings = padded_to(DEFAULT_HEADINGS, 79);
    table.top_rule = padded_to(TOP_RULE, 79);
    return table;
}

// The records of the file as first created.
inline std::vector<std::string> default_records() {
    const Table table = default_table();
    std::vector<std::string> records = {" " + DEFAULT_TITLE, " ", " " + DEFAULT_HEADINGS, " " + TOP_RULE};
    for (int k = 1; k <= 20; ++k) {
        records.push_back(score_row(k, table));
    }
    records.push_back(" " + CLOSING_RULE);
    return records;
}

inline std::string default_file() { return joined(default_records()); }

// The first count records of the default file: a file that ends early.
inline std::string default_file_cut_to(size_t count) {
    const std::vector<std::string> records = default_records();
    return joined(std::vector<std::string>(records.begin(), records.begin() + static_cast<long>(count)));
}

// The records of the file as every rewrite leaves it.
inline std::vector<std::string> rewritten_records(const Table& table) {
    std::vector<std::string> records = {" " + padded_to(table.title, 79), " ", " " + padded_to(table.headings, 79),
                                        " " + padded_to(table.top_rule, 79)};
    for (int k = 1; k <= 20; ++k) {
        records.push_back(score_row(k, table));
    }
    records.push_back(" " + padded_to(CLOSING_RULE, 79));
    return records;
}

inline std::string rewritten_file(const Table& table) { return joined(rewritten_records(table)); }

// The game keeps its file in the current directory.
using InScoreDirectory = InTempDirectory;

}  // namespace score_files
