// The high-score file byte for byte: the default file, the rewritten form, what the
// reader takes from edited and damaged files, and a fuzz run of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "io/record_file.hpp"
#include "score_files.hpp"
#include "scores/score_file.hpp"

namespace {

using namespace score_files;

Table table_of(const ScoreTable& loaded) {
    Table table;
    for (size_t c = 0; c < 4; ++c) {
        for (size_t k = 0; k < 20; ++k) {
            table.columns[c][k] = Entry{text_of(loaded.entries[c][k].name), loaded.entries[c][k].score};
        }
    }
    table.title = text_of(loaded.title);
    table.headings = text_of(loaded.headings);
    table.top_rule = text_of(loaded.top_rule);
    return table;
}

bool same_table(const Table& a, const Table& b) {
    if (a.title != b.title || a.headings != b.headings || a.top_rule != b.top_rule) {
        return false;
    }
    for (size_t c = 0; c < 4; ++c) {
        for (size_t k = 0; k < 20; ++k) {
            if (a.columns[c][k].name != b.columns[c][k].name || a.columns[c][k].score != b.columns[c][k].score) {
                return false;
            }
        }
    }
    return true;
}

std::vector<size_t> record_lengths(const std::string& bytes) {
    std::vector<size_t> lengths;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        lengths.push_back(end - start);
        start = end + 2;
    }
    return lengths;
}

class ScoreFileTest : public InScoreDirectory {
protected:
    void TearDown() override {
        close_file(file_);
        InScoreDirectory::TearDown();
    }

    bool load(ScoreTable& table) {
        open_existing(file_, SCORE_FILE_NAME);
        const bool loaded = load_score_table(file_, table);
        close_file(file_);
        return loaded;
    }

    void rewrite() {
        static ScoreTable table;
        open_existing(file_, SCORE_FILE_NAME);
        ASSERT_TRUE(load_score_table(file_, table));
        save_score_table(file_, table);
        close_file(file_);
    }

    RecordFile file_;
};

TEST_F(ScoreFileTest, DefaultFile) {
    create_score_file();
    const std::string bytes = file_bytes(SCORE_FILE);
    EXPECT_EQ(bytes, default_file());
    EXPECT_EQ(bytes.size(), 1829u);
    std::vector<size_t> expected = {76, 1, 70, 76};
    expected.insert(expected.end(), 20, 74);
    expected.push_back(76);
    EXPECT_EQ(record_lengths(bytes), expected);
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    // The separators stand where the rules have their tees, the x of each heading above its column.
    const std::vector<std::string> records = default_records();
    for (const size_t position : {19u, 38u, 57u}) {
        EXPECT_EQ(records[3][position - 1], '\xC2');
        EXPECT_EQ(records[4][position - 1], '\xB3');
        EXPECT_EQ(records[24][position - 1], '\xC1');
    }
    for (const size_t position : {11u, 30u, 49u, 68u}) {
        EXPECT_EQ(records[2][position - 1], 'x');
    }
}

TEST_F(ScoreFileTest, DefaultFileReadsAsTwentyDefaultEntriesPerColumn) {
    create_score_file();
    static ScoreTable table;
    ASSERT_TRUE(load(table));
    EXPECT_TRUE(same_table(table_of(table), default_table()));
}

TEST_F(ScoreFileTest, RewriteGivesTheLongFormOnceAndForAll) {
    create_score_file();
    rewrite();
    const std::string once = file_bytes(SCORE_FILE);
    EXPECT_EQ(once, rewritten_file(default_table()));
    EXPECT_EQ(once.size(), 1851u);
    std::vector<size_t> expected = {80, 1, 80, 80};
    expected.insert(expected.end(), 20, 74);
    expected.push_back(80);
    EXPECT_EQ(record_lengths(once), expected);
    EXPECT_EQ(once.substr(0, 82), " " + DEFAULT_TITLE + "    \r\n");
    rewrite();
    EXPECT_EQ(file_bytes(SCORE_FILE), once);
    EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
}

// Names that an earlier version let through, or an editor put in, with bytes that drive
// the console or mark a file's end: read and written back as any other bytes.
TEST_F(ScoreFileTest, NamesWithControlBytesOfAnEarlierVersionStayAsTheyAre) {
    Table table = default_table();
    table.columns[0][0] = Entry{"A\x1b[2J   ", 40};
    table.columns[1][0] = Entry{"B\x1a\x1a    ", 30};
    table.columns[2][0] = Entry{std::string("C\x07\x08\x09\0\x7f ", 8), 20};
    table.columns[3][19] = Entry{"\x1b\x1b\x1b\x1b\x1b\x1b\x1b\x1a", 10};
    put_file(SCORE_FILE, rewritten_file(table));
    rewrite();
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(table));
}

// A carriage return in a name ends what the reader sees of its row, as it always has:
// the rest of the row reads as blanks and zeros, and the rewrite keeps the table in shape.
TEST_F(ScoreFileTest, CarriageReturnInANameCutsItsRow) {
    Table table = default_table();
    table.columns[0][2] = Entry{"AB\rCD   ", 40};
    put_file(SCORE_FILE, rewritten_file(table));
    rewrite();
    Table expected = table;
    expected.columns[0][2] = Entry{"AB", 0};
    for (size_t c = 1; c < 4; ++c) {
        expected.columns[c][2] = Entry{"", 0};
    }
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
    EXPECT_EQ(file_bytes(SCORE_FILE).size(), 1851U);
}

TEST_F(ScoreFileTest, EditedHeadersSurviveAndTheRestIsRestored) {
    std::vector<std::string> records = default_records();
    records[0] = " MOJI REZULTATI";
    records[1] = " record two is never kept";
    records[2] = " " + std::string(90, 'h');  // past position 80 is lost
    records[3] = "";
    records[24] = " edited closing rule";
    // Rank numbers are never read: wrong, missing or garbage ranks are renumbered.
    records[4].replace(1, 2, " 7").replace(20, 2, "xx").replace(39, 2, "  ").replace(58, 3, "-1?");
    records[5].replace(1, 3, "  5").replace(20, 3, "   ");
    put_file(SCORE_FILE, joined(records));
    rewrite();
    Table expected = default_table();
    expected.title = padded_to("MOJI REZULTATI", 79);
    expected.headings = std::string(79, 'h');
    expected.top_rule = std::string(79, ' ');
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
    EXPECT_EQ(file_bytes(SCORE_FILE).substr(0, 82), padded_to(" MOJI REZULTATI", 80) + "\r\n");
}

TEST_F(ScoreFileTest, ShortRowsReadAsBlanksAndZeros) {
    std::vector<std::string> records = default_records();
    records[4] = records[4].substr(0, 30);  // 6 x 6 whole, the 7 x 7 name cut after 7 characters
    records[5] = " 2.";
    records[6] = "";
    put_file(SCORE_FILE, joined(records));
    static ScoreTable table;
    ASSERT_TRUE(load(table));
    const Table loaded = table_of(table);
    EXPECT_EQ(loaded.columns[0][0].name, DEFAULT_NAME);
    EXPECT_EQ(loaded.columns[0][0].score, -999);
    EXPECT_EQ(loaded.columns[1][0].name, "    T&K ");
    EXPECT_EQ(loaded.columns[1][0].score, 0);
    for (size_t c = 2; c < 4; ++c) {
        EXPECT_EQ(loaded.columns[c][0].name, "        ");
        EXPECT_EQ(loaded.columns[c][0].score, 0);
    }
    for (size_t c = 0; c < 4; ++c) {
        for (const size_t k : {1u, 2u}) {
            EXPECT_EQ(loaded.columns[c][k].name, "        ");
            EXPECT_EQ(loaded.columns[c][k].score, 0);
        }
        EXPECT_EQ(loaded.columns[c][3].score, -999);
    }
}

struct ScoreFieldCase {
    const char* field;  // positions 14 to 17 of a score row
    bool readable;
    int score;
};

TEST_F(ScoreFileTest, ScoreFields) {
    // The integer-field rule is tabled with the record layouts; here where the field stands.
    const std::vector<ScoreFieldCase> cases = {{"  -5", true, -5}, {"12ab", false, 0}};
    for (const ScoreFieldCase& c : cases) {
        for (const size_t row : {4u, 23u}) {  // rank 1 and rank 20
            for (const size_t column : {0u, 3u}) {
                SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(row) + " column " +
                             std::to_string(column));
                std::vector<std::string> records = default_records();
                records[row].replace(13 + 19 * column, 4, c.field);
                put_file(SCORE_FILE, joined(records));
                static ScoreTable table;
                ASSERT_EQ(load(table), c.readable);
                if (c.readable) {
                    EXPECT_EQ(table.entries[column][row - 4].score, c.score);
                    EXPECT_EQ(table.entries[column][row - 4].name.bytes[4], 'T');
                }
            }
        }
    }
}

TEST_F(ScoreFileTest, LineEndsOtherThanCrLf) {
    const std::string crlf = default_file();
    std::string lone_lf;
    for (const char byte : crlf) {
        if (byte != '\r') {
            lone_lf += byte;
        }
    }
    const std::vector<std::string> variants = {
        lone_lf,                           // every record ended by LF alone
        crlf.substr(0, crlf.size() - 2),   // the last record has no line end
        crlf + "\x1a",                     // a Ctrl-Z after the last record
        crlf.substr(0, crlf.size() - 78),  // record 25 missing: never read
    };
    for (const std::string& bytes : variants) {
        put_file(SCORE_FILE, bytes);
        static ScoreTable table;
        ASSERT_TRUE(load(table));
        EXPECT_TRUE(same_table(table_of(table), default_table()));
        rewrite();
        EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(default_table()));
    }
}

// However long a record is, the table takes its first bytes and the next record starts
// after its line feed; however many Ctrl-Z end the file, none is a record.
TEST_F(ScoreFileTest, RecordsOfAnyLengthAndAnyRunOfCtrlZ) {
    const auto stretched = [](size_t record, const std::string& after_80, size_t length) {
        std::vector<std::string> records = default_records();
        records[record] = padded_to(records[record], 80) + after_80;
        records[record] += std::string(length - records[record].size(), '=');
        return joined(records);
    };
    const std::vector<std::string> variants = {
        stretched(0, "", 67365),                               // the title line
        stretched(4, "", 65535),                               // the first score row
        stretched(23, "\r\x1a", 200000),                       // the last row, past a CR of its own
        default_file_cut_to(24) + std::string(65537, '\x1a'),  // no record 25
        default_file() + std::string(200000, '\x1a'),
    };
    for (const std::string& bytes : variants) {
        SCOPED_TRACE(bytes.size());
        put_file(SCORE_FILE, bytes);
        static ScoreTable table;
        ASSERT_TRUE(load(table));
        EXPECT_TRUE(same_table(table_of(table), default_table()));
        rewrite();
        EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(default_table()));
    }
}

TEST_F(ScoreFileTest, FileEndingBeforeTheLastScoreRowIsUnreadable) {
    for (const size_t kept : {4u, 5u, 23u}) {
        SCOPED_TRACE(kept);
        put_file(SCORE_FILE, default_file_cut_to(kept));
        static ScoreTable table;
        EXPECT_FALSE(load(table));
    }
}

using ScoreFileDeathTest = ScoreFileTest;

TEST_F(ScoreFileDeathTest, FileEndingBeforeRecordFourEndsTheProgram) {
    for (const size_t kept : {0u, 1u, 3u}) {
        SCOPED_TRACE(kept);
        put_file(SCORE_FILE, default_file_cut_to(kept));
        EXPECT_EXIT(
            {
                static ScoreTable table;
                RecordFile file;
                open_existing(file, SCORE_FILE_NAME);
                load_score_table(file, table);
            },
            ::testing::ExitedWithCode(1), error_report(6501, "READ", "d&v.rez"));
    }
}

// Records as the reader splits them, to tell a file of fewer than four records.
size_t record_count(const std::string& bytes) {
    size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\x1a') {
        --end;
    }
    const size_t line_feeds =
        static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<long>(end), '\n'));
    return line_feeds + (end > 0 && bytes[end - 1] != '\n' ? 1 : 0);
}

std::string mutated(const std::string& original, std::mt19937& random) {
    static const std::string interesting =
        std::string("\r\n\x1a\t ,+-0123456789xT&\xB3\xC4", 23) + std::string(1, '\0');
    std::string bytes = original;
    const int edits = std::uniform_int_distribution<int>(1, 6)(random);
    for (int e = 0; e < edits; ++e) {
        const size_t at = bytes.empty() ? 0 : std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
        const char byte = std::uniform_int_distribution<int>(0, 3)(random) == 0
                              ? static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random))
                              : interesting[std::uniform_int_distribution<size_t>(0, interesting.size() - 1)(random)];
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            if (!bytes.empty()) bytes[at] = byte;
            break;
        case 1:
            bytes.insert(at, 1, byte);
            break;
        case 2:
            if (!bytes.empty()) bytes.erase(at, std::uniform_int_distribution<size_t>(1, 90)(random));
            break;
        case 3:
            bytes.resize(std::min(bytes.size(), at + std::uniform_int_distribution<size_t>(0, 200)(random)));
            break;
        case 4: {
            // A line repeated or a run of noise.
            const size_t from = bytes.find('\n', at);
            if (from != std::string::npos) bytes.insert(from + 1, bytes.substr(at, from + 1 - at));
            break;
        }
        default:
            bytes.insert(at, std::string(std::uniform_int_distribution<size_t>(1, 300)(random), byte));
            break;
        }
    }
    return bytes;
}

// Any file at all: the reader either gives a table or reports failure, and a table it
// gives is one that survives a rewrite unchanged.
TEST_F(ScoreFileTest, FuzzedFilesNeverBreakTheReader) {
    std::mt19937 random(20240611);
    Table varied = default_table();
    for (size_t c = 0; c < 4; ++c) {
        for (size_t k = 0; k < 20; ++k) {
            varied.columns[c][k] =
                Entry{padded_to("P" + std::to_string(c * 20 + k), 8), 300 - static_cast<int>(k * 31)};
        }
    }
    const std::vector<std::string> seeds = {default_file(), rewritten_file(varied)};
    int readable = 0;
    int unreadable = 0;
    for (int round = 0; round < 600; ++round) {
        std::string bytes;
        if (round % 10 == 9) {
            // Random bytes with line ends now and then.
            const size_t length = std::uniform_int_distribution<size_t>(0, 3000)(random);
            for (size_t k = 0; k < length; ++k) {
                const int pick = std::uniform_int_distribution<int>(0, 40)(random);
                bytes += pick == 0 ? '\n' : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            }
        } else {
            bytes = mutated(seeds[static_cast<size_t>(round) % seeds.size()], random);
        }
        if (record_count(bytes) < 4) {
            continue;  // ends the program by design, tested on its own
        }
        SCOPED_TRACE(round);
        put_file(SCORE_FILE, bytes);
        static ScoreTable table;
        if (!load(table)) {
            ++unreadable;
            EXPECT_EQ(file_bytes(SCORE_FILE), bytes);
            continue;
        }
        ++readable;
        if (readable % 4 != 0) {
            continue;  // a rewrite syncs the disk: a sample is enough
        }
        const Table first = table_of(table);
        rewrite();
        EXPECT_EQ(file_bytes(SCORE_FILE).size(), 1851u);
        ASSERT_TRUE(load(table));
        EXPECT_TRUE(same_table(table_of(table), first));
    }
    // Both outcomes occur, or the run tested little.
    EXPECT_GT(readable, 50);
    EXPECT_GT(unreadable, 50);
}

}  // namespace
