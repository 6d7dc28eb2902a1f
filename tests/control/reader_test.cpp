// The reader's plain lines (--reader): whole runs played in a pseudo-terminal by a player
// who hears only those lines, its games checked against the rules and its table against
// the file; the form of the lines; the variable and the option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "control/play.hpp"
#include "harness/files.hpp"
#include "harness/reading_player.hpp"
#include "harness/texts.hpp"
#include "scores/score_files.hpp"

namespace {

const std::string SCORE_FILE = "d&v.rez";
// The lines of the exit, the last the program writes.
const std::string GOODBYE = "Hvala na igri i dovidjenja !\r\r\nSpecial thanks to Lucija Horat !\r\r\n";

// The clock moves only by the game's sleeps, so the waits take no time and the deals
// are those of the clock's start; a terminal that cannot show the PC's screens.
Options reader_options(const TempDir& dir, const std::string& clock, bool option = true) {
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_CLOCK_HOOK},
                   {"DUKALO_TEST_CLOCK", clock},
                   {"TERM", "dumb"},
                   // A sanitized build takes the hook ahead of its runtime.
                   {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    if (option) {
        options.args = {"--reader"};
    }
    return options;
}

// The program's lines as it wrote them: the terminal's output processing made each CR LF
// CR CR LF; the echo of a typed line ends in CR LF.
std::string as_written(const std::string& output) {
    std::string written;
    for (size_t k = 0; k < output.size(); ++k) {
        if (output.compare(k, 3, "\r\r\n") != 0) {
            written += output[k];
        }
    }
    return written;
}

// What a whole run heard: every game checked against the rules, and the form of the lines.
void expect_heard_rightly(const ReadingPlayer& player, const std::string& output, size_t games) {
    EXPECT_EQ(player.games().size(), games);
    EXPECT_TRUE(player.said_goodbye());
    for (const std::string& puzzle : player.puzzles()) {
        ADD_FAILURE() << puzzle;
    }
    for (const HeardGame& game : player.games()) {
        SCOPED_TRACE("the " + std::to_string(game.n) + " x " + std::to_string(game.n) + " game");
        EXPECT_EQ(check_against_rules(game), "");
        EXPECT_EQ(game.remark.size(), game.winner == 0 ? 0u : 2u);
        if (game.place > 0) {
            const HeardEntry& entry = game.table[static_cast<size_t>(game.n - 6)][static_cast<size_t>(game.place - 1)];
            EXPECT_EQ(entry.name, game.name);
            EXPECT_EQ(entry.points, game.player_points);
        }
    }
    EXPECT_EQ(check_reader_form(as_written(output), "\r\n", 40), "");
}

TEST(ReaderRun, EverySizeWonAndLostByEarWithTheTableOfTheFile) {
    TempDir dir;
    Play play(reader_options(dir, "10:00:07"));
    ReadingPlayer player({
        {'a', "Slijepi", greedy, true, true},
        {'b', "Uho", first_number, false, true},
        {'c', "Sluh", spread, false, false},
        {'d', "Brajica", greedy, false, false},
    });
    ASSERT_TRUE(play_by_ear(play.session(), player)) << printable(play.session().output());
    EXPECT_EQ(play.session().wait_exit(), 0);
    const std::string& output = play.session().output();
    ASSERT_GE(output.size(), GOODBYE.size());
    EXPECT_EQ(output.substr(output.size() - GOODBYE.size()), GOODBYE);
    expect_heard_rightly(player, output, 4);
    if (std::getenv("DUKALO_SHOW_HEARD") != nullptr) {
        std::cout << as_written(output);
    }

    ASSERT_EQ(player.games().size(), 4u);
    int wins = 0;
    int losses = 0;
    for (const HeardGame& game : player.games()) {
        wins += game.winner > 0 ? 1 : 0;
        losses += game.winner < 0 ? 1 : 0;
        EXPECT_TRUE(game.result_repeated);
        EXPECT_TRUE(game.table_repeated);
    }
    EXPECT_GE(wins, 1);
    EXPECT_GE(losses, 1);
    // The rules once, and once more at the repeat key; the keys each heard.
    EXPECT_EQ(player.rules_heard(), 2);
    const std::vector<Heard>& first = player.games()[0].steps;
    const auto heard = [&](Heard::Kind kind) {
        return std::count_if(first.begin(), first.end(), [&](const Heard& h) { return h.kind == kind; });
    };
    EXPECT_EQ(heard(Heard::NOT_A_NUMBER), 1);
    EXPECT_EQ(heard(Heard::REFUSED), 1);
    EXPECT_EQ(check_table_against_file(player.games().back().table, file_bytes(dir.path() + "/" + SCORE_FILE)), "");
}

// More deals: other clocks give other boards, games, results and places in the table.
TEST(ReaderRun, OtherDealsHeardRightly) {
    for (const char* clock : {"10:00:21", "23:59:58", "00:00:44"}) {
        SCOPED_TRACE(clock);
        TempDir dir;
        Play play(reader_options(dir, clock));
        ReadingPlayer player({
            {'a', "A", spread, false, true},
            {'a', "B", greedy, false, false},
            {'d', "C", first_number, false, false},
        });
        ASSERT_TRUE(play_by_ear(play.session(), player)) << printable(play.session().output());
        EXPECT_EQ(play.session().wait_exit(), 0);
        expect_heard_rightly(player, play.session().output(), 3);
        EXPECT_EQ(check_table_against_file(player.games().back().table, file_bytes(dir.path() + "/" + SCORE_FILE)), "");
    }
}

struct TableCase {
    const char* what;
    std::string file;  // before the game, "" for none
    std::string said;  // the line said first after the replay question
    int place;
    bool changed;
};

// After the won game (this clock's 6 x 6 deal): its place first, or that it has none, or
// that the table cannot be read, and the table as the file holds it.
TEST(ReaderRun, TheTableSaysThePlaceOrWhyNot) {
    score_files::Table full = score_files::default_table();
    full.columns[0].fill(score_files::Entry{"PRVI    ", 999});
    const TableCase cases[] = {
        {"no file yet", "", "Tvoje mjesto: 1. u tablici 6 x 6.", 1, true},
        {"a full column of better scores", score_files::rewritten_file(full), "Nisi u tablici 6 x 6.", 0, false},
        {"a file cut short", score_files::default_file_cut_to(10), "Tablica se ne moze citati.", 0, false},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.path() + "/" + SCORE_FILE;
        if (!c.file.empty()) {
            put_file(path, c.file);
        }
        Play play(reader_options(dir, "10:00:07"));
        ReadingPlayer player({{'a', "Slijepi", greedy, true, true}});
        ASSERT_TRUE(play_by_ear(play.session(), player)) << printable(play.session().output());
        EXPECT_EQ(play.session().wait_exit(), 0);
        ASSERT_EQ(player.games().size(), 1u);
        const HeardGame& game = player.games()[0];
        ASSERT_EQ(game.winner, 1);
        EXPECT_EQ(check_against_rules(game), "");
        const std::vector<std::string>& lines = player.lines();
        const auto replay = std::find(lines.rbegin(), lines.rend(), "Jos jednom (d/n) ? n");
        ASSERT_NE(replay, lines.rend());
        EXPECT_EQ(*(replay - 1), c.said);
        EXPECT_EQ(game.place, c.place);
        EXPECT_EQ(game.table_unreadable, c.place == 0 && !c.changed && c.said.find("citati") != std::string::npos);
        const std::string after = file_bytes(path);
        if (!c.changed) {
            EXPECT_EQ(after, c.file);
        }
        if (!game.table_unreadable) {
            EXPECT_EQ(check_table_against_file(game.table, after), "");
        }
    }
}

// The reader's lines are never drawn again: a resize says nothing.
TEST(ReaderRun, AResizeDrawsNothingAgain) {
    TempDir dir;
    Play play(reader_options(dir, "10:00:07"));
    ASSERT_TRUE(play.reach("Pritisni ENTER ... ")) << printable(play.session().output());
    play.session().type("");
    ASSERT_TRUE(play.reach("Izaberi velicinu polja: ")) << printable(play.session().output());
    play.session().type("a");
    ASSERT_TRUE(play.reach("Vase cijenjeno ime, molim: ")) << printable(play.session().output());
    const size_t before = play.session().output().size();
    play.session().resize(30, 50);
    play.session().type("Ime");
    ASSERT_TRUE(play.reach("Tvoj broj? ")) << printable(play.session().output());
    // The signal has reached the program by its next read at the latest, which the
    // repeat key's answer follows.
    play.session().type("?");
    ASSERT_TRUE(play.reach("Tvoj broj? ")) << printable(play.session().output());
    const std::string after = play.session().output().substr(before);
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << printable(after);
    EXPECT_EQ(after.rfind("Ime\r\nTvoj stupac 1:\r\r\n", 0), 0u) << printable(after);
    EXPECT_NE(after.find("Tvoj broj? ?\r\nTvoj stupac 1:\r\r\n"), std::string::npos) << printable(after);
    play.session().type("i");
    EXPECT_EQ(play.session().wait_exit(), 0);
}

std::map<std::string, long> read_counts(const std::string& path) {
    std::map<std::string, long> counts;
    std::ifstream in(path);
    std::string key;
    long value = 0;
    while (in >> key >> value) {
        counts[key] = value;
    }
    return counts;
}

// The reader's lines keep the program's budgets: no heap, one write per update.
TEST(ReaderRun, WholeGameWithoutHeapAndOneWritePerUpdate) {
    if (DUKALO_SANITIZED) {
        GTEST_SKIP() << "sanitized build: the sanitizers replace the allocator, so there is no count hook";
    }
    TempDir dir;
    const std::string counts_file = dir.path() + "/counts";
    Options options = reader_options(dir, "10:00:07");
    options.env[0].second = std::string(DUKALO_COUNT_HOOK) + ":" + DUKALO_CLOCK_HOOK;
    options.env.emplace_back("DUKALO_COUNT_FILE", counts_file);
    Play play(options);
    ReadingPlayer player({{'a', "Budget", spread, true, true}});
    ASSERT_TRUE(play_by_ear(play.session(), player)) << printable(play.session().output());
    EXPECT_EQ(play.session().wait_exit(), 0);
    expect_heard_rightly(player, play.session().output(), 1);
    const std::map<std::string, long> counts = read_counts(counts_file);
    ASSERT_EQ(counts.count("allocations"), 1u) << "the hook wrote no counts";
    EXPECT_EQ(counts.at("allocations"), 0);
    EXPECT_EQ(counts.at("most_writes_in_update"), 1);
    EXPECT_GT(counts.at("updates"), 10);
}

struct ModeCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    bool reader;
};

// The variable asks for the lines as the option does; any other value, the screens.
TEST(ReaderRun, TheVariableOrTheOptionChoosesTheLines) {
    const ModeCase cases[] = {
        {"the option", {}, {"--reader"}, true},
        {"DUKALO_READER=1", {{"DUKALO_READER", "1"}}, {}, true},
        {"DUKALO_READER=0", {{"DUKALO_READER", "0"}}, {}, false},
        {"DUKALO_READER empty", {{"DUKALO_READER", ""}}, {}, false},
        {"DUKALO_READER=yes", {{"DUKALO_READER", "yes"}}, {}, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Options options;
        options.cwd = dir.path();
        options.env = c.env;
        options.env.emplace_back("TERM", "xterm");
        options.args = c.args;
        Session session(DUKALO_BINARY, options);
        if (c.reader) {
            ASSERT_TRUE(session.wait_for([&](const Screen&) {
                const std::string& out = session.output();
                return out.size() >= 19 && out.compare(out.size() - 19, 19, "Pritisni ENTER ... ") == 0;
            })) << printable(session.output());
            EXPECT_EQ(session.output().rfind("Dukalo i Ventir, igra za citac.\r\r\nPravila igre:\r\r\n", 0), 0u);
            EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
        } else {
            ASSERT_TRUE(session.wait_for([&](const Screen&) {
                const std::string& out = session.output();
                return out.size() >= TITLE_PAUSE.size() &&
                       out.compare(out.size() - TITLE_PAUSE.size(), TITLE_PAUSE.size(), TITLE_PAUSE) == 0;
            })) << printable(session.output());
        }
        session.type("");
        session.type("i");
        EXPECT_EQ(session.wait_exit(), 0);
    }
}

// In English the lines keep their form too: every key's answer, each question, the way out by q.
TEST(ReaderRun, EnglishLinesKeepTheirForm) {
    TempDir dir;
    Options options = reader_options(dir, "10:00:07");
    options.args = {"--language=en", "--reader"};
    options.cols = 40;
    Session session(DUKALO_BINARY, options);
    for (const std::string line : {"?", "", "x", "?", "a", "?", "Name", "t", "?", "x", "9", "q"}) {
        ASSERT_TRUE(session.wait_for([&](const Screen&) {
            const std::string& out = session.output();
            return out.size() >= 2 && out.back() == ' ' && out[out.size() - 2] != '\n';
        })) << printable(session.output());
        const size_t before = session.output().size();
        session.type(line);
        ASSERT_TRUE(
            session.wait_for([&](const Screen&) { return session.output().size() > before + line.size() + 2; }));
    }
    EXPECT_EQ(session.wait_exit(), 0);
    const std::string& out = session.output();
    EXPECT_EQ(check_reader_form(as_written(out), "\r\n", 40), "");
    EXPECT_NE(out.find("The rules of the game:\r\r\n"), std::string::npos) << printable(out);
    EXPECT_NE(out.find("Your column 1:\r\r\n"), std::string::npos) << printable(out);
    EXPECT_NE(out.find("The board by columns:\r\r\n"), std::string::npos) << printable(out);
    EXPECT_NE(out.find("Not a number: type a number, ?, t or q.\r\r\n"), std::string::npos) << printable(out);
    EXPECT_NE(out.find("Your number? "), std::string::npos) << printable(out);
    EXPECT_EQ(out.find("Tvoj"), std::string::npos) << printable(out);
}

struct QuitCase {
    const char* what;
    std::vector<std::string> typed;
};

// i at the menu or at a move leaves with the exit's lines, in a window too small for the
// PC's screens (no notice) and with a taller one (no scroll region).
TEST(ReaderRun, LeavingAtTheMenuOrAMoveSaysGoodbye) {
    const QuitCase cases[] = {
        {"at the menu", {"", "i"}},
        {"at the first move", {"", "a", "Ime", "i"}},
        {"at a later move after a refused line", {"", "b", "Ime", "q", "I"}},
    };
    for (const QuitCase& c : cases) {
        for (const int rows : {10, 25, 40}) {
            SCOPED_TRACE(std::string(c.what) + ", rows " + std::to_string(rows));
            TempDir dir;
            Options options = reader_options(dir, "10:00:07");
            options.rows = rows;
            options.cols = 40;
            Session session(DUKALO_BINARY, options);
            for (const std::string& line : c.typed) {
                ASSERT_TRUE(session.wait_for([&](const Screen&) {
                    const std::string& out = session.output();
                    return !out.empty() && out.back() == ' ' && out[out.size() - 2] != '\n';
                })) << printable(session.output());
                const size_t before = session.output().size();
                session.type(line);
                // The echo, then what the answer brings.
                ASSERT_TRUE(session.wait_for([&](const Screen&) { return session.output().size() > before + 2; }));
            }
            EXPECT_EQ(session.wait_exit(), 0);
            const std::string& out = session.output();
            ASSERT_GE(out.size(), GOODBYE.size());
            EXPECT_EQ(out.substr(out.size() - GOODBYE.size()), GOODBYE);
            EXPECT_EQ(check_reader_form(as_written(out), "\r\n", 40), "");
            EXPECT_EQ(out.find("Prozor"), std::string::npos);
        }
    }
}

}  // namespace
