// The update after a game: the ranking of a win, the rewrite and the table on the
// screen, the failure paths, and that no score is lost to a failed rewrite or to a
// second game finishing at the same time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "harness/capture.hpp"
#include "harness/process.hpp"
#include "harness/screen.hpp"
#include "harness/texts.hpp"
#include "io/record_file.hpp"
#include "score_files.hpp"
#include "scores/high_scores.hpp"
#include "scores/score_file.hpp"

namespace {

using namespace score_files;

const std::string PROMPT = "\x1b[1;33m Pritisni ENTER...\x1b[1A\x1b[8m";
// The 80-column mode, then the table in green.
const std::string TABLE_START = "\x1b[=3h\x1b[0m\r\n\x1b[32m";

// The first count records of the default file as the table shows them: 77 characters and a blank each.
std::string shown_records(size_t count) {
    const std::vector<std::string> records = default_records();
    std::string shown;
    for (size_t k = 0; k < count; ++k) {
        shown += "\r\n" + padded_to(records[k], 77) + " ";
    }
    return shown;
}

// One call as the game makes it, Enter typed at the pause; returns the console bytes.
std::string run_update(int32_t player_points, int32_t n, const std::string& name, int32_t computer_points,
                       ConsoleMode mode = ConsoleMode::RAW) {
    Capture capture("\n", mode);
    update_high_scores(Points{player_points, computer_points}, n, field_of<8>(name));
    return capture.output();
}

// A column of descending scores, the rest of the table as created.
Table table_with_column(size_t column, const std::vector<int>& scores) {
    Table table = default_table();
    for (size_t k = 0; k < scores.size(); ++k) {
        table.columns[column][k] = Entry{padded_to("R" + std::to_string(k + 1), 8), scores[k]};
    }
    return table;
}

std::vector<int> descending_by_five() {
    std::vector<int> scores;
    for (int k = 0; k < 20; ++k) {
        scores.push_back(100 - 5 * k);  // rank 19 holds 10, rank 20 holds 5
    }
    return scores;
}

Table inserted(Table table, size_t column, size_t rank, const std::string& name, int score) {
    Column& entries = table.columns[column];
    for (size_t k = 19; k > rank - 1; --k) {
        entries[k] = entries[k - 1];
    }
    entries[rank - 1] = Entry{padded_to(name, 8), score};
    return table;
}

struct UpdateCase {
    const char* what;
    bool file_present;
    std::string before;  // the file's bytes when present
    int32_t player_points;
    int32_t n;
    int32_t computer_points;
    std::string after;
};

using HighScoresTest = InScoreDirectory;

TEST_F(HighScoresTest, RankingOfAGame) {
    const Table defaults = default_table();
    const std::vector<int> tied = {50,  40,  40,  30,  20,  10,  0,    -10,  -20,  -30,
                                   -40, -50, -60, -70, -80, -90, -100, -110, -120, -130};
    const Table tied_table = table_with_column(1, tied);
    const Table full = table_with_column(3, descending_by_five());
    const std::vector<UpdateCase> cases = {
        {"first win on a new installation", false, "", 12, 7, 5, rewritten_file(inserted(defaults, 1, 1, "ANA", 12))},
        {"a negative winning total", true, default_file(), -3, 6, -10,
         rewritten_file(inserted(defaults, 0, 1, "ANA", -3))},
        {"equal scores stay ahead", true, rewritten_file(tied_table), 40, 7, 39,
         rewritten_file(inserted(tied_table, 1, 4, "ANA", 40))},
        {"equal to rank 20 is not entered", true, rewritten_file(full), 5, 9, 0, rewritten_file(full)},
        {"between ranks 19 and 20 replaces rank 20", true, rewritten_file(full), 7, 9, 0,
         rewritten_file(inserted(full, 3, 20, "ANA", 7))},
        {"a top score", true, rewritten_file(full), 101, 9, 100, rewritten_file(inserted(full, 3, 1, "ANA", 101))},
        {"no smaller score: still rewritten", true, default_file(), -999, 8, -1000, rewritten_file(defaults)},
        {"a draw is not written", true, default_file(), 20, 8, 20, default_file()},
        {"a lost game is not written", true, default_file(), 19, 8, 20, default_file()},
        {"a lost game on a new installation", false, "", -4, 6, 30, default_file()},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(SCORE_FILE.c_str());
        if (c.file_present) {
            put_file(SCORE_FILE, c.before);
        }
        const std::string output = run_update(c.player_points, c.n, "ANA", c.computer_points);
        EXPECT_EQ(file_bytes(SCORE_FILE), c.after);
        EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
        // Every path that finds a whole table shows it and waits for Enter.
        EXPECT_NE(output.find(PROMPT), std::string::npos);
    }
}

TEST_F(HighScoresTest, OutputFromStartToEnd) {
    put_file(SCORE_FILE, default_file());
    const std::string output = run_update(1, 6, "ANA", 2);
    const std::string expected = TABLE_START + shown_records(25) + "\x1b[24;2H\r\n" + PROMPT + "\r\n\r\n\x1b[0m\x1b[2J";
    EXPECT_EQ(output, expected);
}

TEST_F(HighScoresTest, UnreadableTableOnlyClearsTheScreen) {
    std::vector<std::string> records = default_records();
    records[10].replace(32, 4, "12ab");
    const std::string bad_row = joined(records);
    for (const std::string& bytes : {bad_row, default_file_cut_to(20)}) {
        put_file(SCORE_FILE, bytes);
        // A win would be written: the table is not, and nothing of it is shown.
        EXPECT_EQ(run_update(30, 7, "ANA", 1), "\x1b[=3h\x1b[0m\r\n\x1b[0m\x1b[2J");
        EXPECT_EQ(file_bytes(SCORE_FILE), bytes);
        EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    }
}

TEST_F(HighScoresTest, ShortFileIsShownWithoutThePause) {
    put_file(SCORE_FILE, default_file_cut_to(24));
    const std::string output = run_update(0, 6, "ANA", 5);
    const std::string expected = TABLE_START + shown_records(24) + "\r\n\x1b[0m\x1b[2J";
    EXPECT_EQ(output, expected);
}

TEST_F(HighScoresTest, WinRepairsAFileWithoutItsClosingRule) {
    put_file(SCORE_FILE, default_file_cut_to(24));
    run_update(10, 6, "ANA", 5);
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(inserted(default_table(), 0, 1, "ANA", 10)));
}

// A record is read to its line feed however far it is, and every Ctrl-Z at the file's
// end is dropped: a loss shows the table as it stands, a win gives the usual table.
TEST_F(HighScoresTest, RecordsOfAnyLengthAndAnyRunOfCtrlZ) {
    struct LongCase {
        const char* what;
        std::string bytes;
        size_t shown;  // records shown after a loss; 25 with the pause
    };
    // Blanks to position 80 (what the table shows and keeps), then bytes that are skipped.
    const auto stretched = [](const std::string& record, size_t length) {
        return padded_to(record, 80) + std::string(length - 80, '=');
    };
    std::vector<std::string> long_title = default_records();
    long_title[0] = stretched(long_title[0], 67365);
    std::vector<std::string> long_row = default_records();
    long_row[4] = stretched(long_row[4], 65535);
    const std::vector<LongCase> cases = {
        {"a title line of 67365 bytes", joined(long_title), 25},
        {"a first row of 65535 bytes", joined(long_row), 25},
        {"24 records and 65537 Ctrl-Z", default_file_cut_to(24) + std::string(65537, '\x1a'), 24},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_file(SCORE_FILE, c.bytes);
        const std::string lost = run_update(3, 7, "ANA", 5);
        EXPECT_EQ(lost, TABLE_START + shown_records(c.shown) +
                            (c.shown == 25 ? "\x1b[24;2H\r\n" + PROMPT + "\r\n\r\n" : std::string("\r\n")) +
                            "\x1b[0m\x1b[2J");
        EXPECT_EQ(file_bytes(SCORE_FILE), c.bytes);
        const std::string won = run_update(12, 7, "ANA", 5);
        const std::string rewritten = file_bytes(SCORE_FILE);
        EXPECT_EQ(rewritten, rewritten_file(inserted(default_table(), 1, 1, "ANA", 12)));
        EXPECT_EQ(rewritten.size(), 1851u);
        EXPECT_NE(won.find(PROMPT), std::string::npos);
        EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    }
}

// The box characters of code page 437 as a UTF-8 terminal shows them.
std::string shown(const std::string& cp437) {
    static const std::map<char, std::string> GLYPHS = {
        {'\x02', "\u263B"}, {'\xB3', "\u2502"}, {'\xC1', "\u2534"}, {'\xC2', "\u252C"}, {'\xC4', "\u2500"}};
    std::string out;
    for (const char byte : cp437) {
        const auto glyph = GLYPHS.find(byte);
        out += glyph == GLYPHS.end() ? std::string(1, byte) : glyph->second;
    }
    return out;
}

TEST_F(HighScoresTest, TableOnTheScreen) {
    Table table = inserted(default_table(), 2, 1, "MARKO", 41);
    table.title = padded_to(std::string(78, '=') + "#", 79);  // positions 78 to 80 are past what the screen shows
    put_file(SCORE_FILE, rewritten_file(table));
    const std::string output = run_update(3, 6, "ANA", 10, ConsoleMode::UTF8);
    // The screen as it stands at the pause, before the final clear.
    const size_t clear = output.rfind("\r\n\x1b[0m\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    Screen screen(25, 80, output.substr(0, clear));
    const std::vector<std::string> records = rewritten_records(table);
    for (int row = 1; row <= 24; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(screen.text(row, 1, 78), shown(padded_to(records[static_cast<size_t>(row - 1)], 77)) + " ");
        for (const int col : {1, 2, 19, 44, 77}) {
            const Cell cell = screen.cell(row, col);
            EXPECT_EQ(cell.fg, 2);
            EXPECT_FALSE(cell.bold);
        }
    }
    EXPECT_EQ(screen.text(1, 1, 79), " " + std::string(76, '=') + "  ");
    EXPECT_EQ(screen.text(5, 1, 47), shown("  1.    T&K  -999 \xB3  1.    T&K  -999 \xB3  1.MARKO"));
    // Row 25: the prompt in bright yellow over the start of the closing rule.
    EXPECT_EQ(screen.text(25, 1, 18), " Pritisni ENTER...");
    for (int col = 1; col <= 18; ++col) {
        const Cell cell = screen.cell(25, col);
        EXPECT_TRUE(cell.bold);
        EXPECT_EQ(cell.fg, 3);
    }
    EXPECT_EQ(screen.text(25, 19, 60), shown(records[24].substr(18, 59)) + " ");
    EXPECT_EQ(screen.cell(25, 19).fg, 2);
    // What the user types at the pause is echoed concealed, from column 1 of row 25.
    EXPECT_EQ(screen.cursor_row(), 25);
    EXPECT_EQ(screen.cursor_col(), 1);
    screen.feed("ls");
    EXPECT_TRUE(screen.cell(25, 1).conceal);
    EXPECT_TRUE(screen.cell(25, 2).conceal);
    // And after Enter the screen is cleared with normal attributes.
    const Screen after(25, 80, output);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(after.row_text(row), std::string(80, ' '));
    }
    EXPECT_FALSE(after.cell(1, 1).conceal);
}

using HighScoresDeathTest = HighScoresTest;

TEST_F(HighScoresDeathTest, FileEndingBeforeRecordFour) {
    put_file(SCORE_FILE, default_file_cut_to(3));
    EXPECT_EXIT(run_update(30, 7, "ANA", 1), ::testing::ExitedWithCode(1), error_report(6501, "READ", "d&v.rez"));
}

// A rewrite stopped part-way (here the disk is full) leaves the old table whole.
TEST_F(HighScoresDeathTest, FailedRewriteKeepsTheOldTable) {
    const Table table = table_with_column(0, descending_by_five());
    for (const std::string& before : {default_file(), rewritten_file(table)}) {
        for (const rlim_t limit : {rlim_t{300}, rlim_t{1840}}) {
            SCOPED_TRACE(limit);
            put_file(SCORE_FILE, before);
            EXPECT_EXIT(
                {
                    limit_file_size(limit);
                    run_update(60, 6, "ANA", 1);
                },
                ::testing::ExitedWithCode(1), error_report(6422, "WRITE", "d&v.rez"));
            EXPECT_EQ(file_bytes(SCORE_FILE), before);
            EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
        }
    }
    // The next game finds the table as it was.
    run_update(60, 6, "ANA", 1);
    EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(inserted(table, 0, 10, "ANA", 60)));
}

TEST_F(HighScoresDeathTest, FailedCreationLeavesNoFile) {
    EXPECT_EXIT(
        {
            limit_file_size(1000);
            run_update(1, 6, "ANA", 2);
        },
        ::testing::ExitedWithCode(1), error_report(6422, "WRITE", "d&v.rez"));
    // No half-written default file that would make every later table unreadable.
    EXPECT_TRUE(directory_names().empty());
    run_update(1, 6, "ANA", 2);
    EXPECT_EQ(file_bytes(SCORE_FILE), default_file());
}

// ---- The table under unlucky set-ups ----

TEST_F(HighScoresDeathTest, ClosedStandardDescriptorsNeverBecomeTheTable) {
    // Started with the screen or the error output closed, the table would be opened
    // as that descriptor and the screen or the report written into it.
    struct ClosedCase {
        const char* what;
        int closed;
        std::string before;
        rlim_t limit;  // 0: none
    };
    const std::vector<std::string> records = default_records();
    const std::string too_short = joined(std::vector<std::string>(records.begin(), records.begin() + 3));
    const std::vector<ClosedCase> cases = {
        {"error output closed, a table ending before record 4", 2, too_short, 0},
        {"error output closed, a full disk", 2, default_file(), 1000},
        {"screen closed, a table ending before record 4", 1, too_short, 0},
        {"screen closed, a full disk", 1, default_file(), 1000},
    };
    for (const ClosedCase& c : cases) {
        SCOPED_TRACE(c.what);
        put_file(SCORE_FILE, c.before);
        const int status = run_in_child([&] {
            close(c.closed);
            console_start();
            if (c.limit != 0) {
                limit_file_size(c.limit);
            }
            const Field<8> name = field_of<8>("ANA");
            update_high_scores(Points{60, 1}, 6, name);
            return 0;
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(file_bytes(SCORE_FILE), c.before);
        EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
    }
}

bool is_link(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Another user when the suite runs as root, so that directory modes apply.
const Player* player() { return geteuid() == 0 ? &NOBODY : nullptr; }

TEST_F(HighScoresTest, TableBehindASymbolicLink) {
    struct LinkCase {
        const char* what;
        std::function<void()> prepare;  // run by the player
        bool won;
        std::string stored;  // where the table is afterwards
        bool still_a_link;
    };
    const auto in_shared = [] {
        mkdir("shared", 0777);
        symlink("shared/scores", SCORE_FILE.c_str());
    };
    const std::vector<LinkCase> cases = {
        {"a table elsewhere, a win",
         [&] {
             in_shared();
             put_file("shared/scores", default_file());
         },
         true, "shared/scores", true},
        {"a link that names no file yet, a lost game", in_shared, false, "shared/scores", true},
        {"a link that names no file yet, a win", in_shared, true, "shared/scores", true},
        {"a link into a missing directory, a lost game", [] { symlink("gone/scores", SCORE_FILE.c_str()); }, false,
         SCORE_FILE, false},
        {"a link into a directory the player cannot write, a win",
         [] {
             mkdir("locked", 0555);
             symlink("locked/scores", SCORE_FILE.c_str());
         },
         true, SCORE_FILE, false},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        ASSERT_EQ(chmod(case_dir.path().c_str(), 0777), 0);
        ASSERT_EQ(chdir(case_dir.path().c_str()), 0);
        const int status = run_in_child(
            [&] {
                c.prepare();
                run_update(c.won ? 60 : 1, 6, "ANA", c.won ? 1 : 60);
                return 0;
            },
            player());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(file_bytes(c.stored),
                  c.won ? rewritten_file(inserted(default_table(), 0, 1, "ANA", 60)) : default_file());
        EXPECT_EQ(is_link(SCORE_FILE), c.still_a_link);
        for (const char* directory : {".", "shared", "locked"}) {
            for (const std::string& name : directory_names(directory)) {
                EXPECT_NE(name[0], '.') << directory << "/" << name;
            }
        }
        chmod("locked", 0777);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
}

TEST_F(HighScoresDeathTest, TableThatIsNoPlainFileIsRefusedAtOnce) {
    // A FIFO that the player may only read blocked the open for ever.
    ASSERT_EQ(chmod(".", 0777), 0);
    ASSERT_EQ(mkfifo(SCORE_FILE.c_str(), 0444), 0);
    EXPECT_EXIT(
        {
            alarm(20);
            if (player() != nullptr) {
                become(*player());
            }
            run_update(1, 6, "ANA", 60);
        },
        ::testing::ExitedWithCode(1), "^\nrun-time error F6414: OPEN\\(d&v\\.rez\\)\n- [a-z].*\n$");
}

// Games finishing together in one directory, each in its own process, released at
// the same moment: every win must land in the table.
void run_games_together(int games) {
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    std::vector<pid_t> children;
    for (int g = 0; g < games; ++g) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(release[1]);
            char byte = 0;
            if (read(release[0], &byte, 1) != 0) {
                _exit(2);
            }
            run_update(100 + g, 7, "G" + std::to_string(g), 0);
            _exit(0);
        }
        children.push_back(child);
    }
    close(release[0]);
    close(release[1]);  // every child's read ends now
    for (const pid_t child : children) {
        EXPECT_EQ(wait_for_child(child, 20000), 0) << "game process " << child;
    }
}

TEST_F(HighScoresTest, GamesFinishingTogetherAllKeepTheirEntries) {
    // A hundred: a waiter may see that many rewrites come and go before its turn.
    for (const int games : {8, 100}) {
        for (const bool file_present : {false, true}) {
            SCOPED_TRACE(std::to_string(games) + (file_present ? " games, existing file" : " games, no file yet"));
            std::remove(SCORE_FILE.c_str());
            if (file_present) {
                put_file(SCORE_FILE, default_file());
            }
            run_games_together(games);
            // The best 20 of them, in order.
            Table expected = default_table();
            for (int g = 0; g < games && g < 20; ++g) {
                expected.columns[1][static_cast<size_t>(g)] =
                    Entry{padded_to("G" + std::to_string(games - 1 - g), 8), 100 + games - 1 - g};
            }
            EXPECT_EQ(file_bytes(SCORE_FILE), rewritten_file(expected));
            EXPECT_EQ(directory_names(), std::set<std::string>{SCORE_FILE});
        }
    }
}

}  // namespace
