// The program's budgets over a whole game with the real clock: no heap allocation
// from the first screen to the exit screen, one write call per screen update.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>

#include "control/play.hpp"

namespace {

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

// forty_columns: DUKALO_40COL, empty for unset; repaint: a resize signal at the name
// prompt, whose repaint is one write too; english: the screens in English.
void expect_budget(const std::string& forty_columns, bool repaint, bool english = false) {
    if (DUKALO_SANITIZED) {
        GTEST_SKIP() << "sanitized build: the sanitizers replace the allocator, so there is no count hook";
    }
    TempDir dir;
    const std::string counts_file = dir.path() + "/counts";
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_COUNT_HOOK}, {"DUKALO_COUNT_FILE", counts_file}};
    options.signal_waits = true;
    if (!forty_columns.empty()) {
        options.env.emplace_back("DUKALO_40COL", forty_columns);
    }
    if (english) {
        options.args = {"--language=en"};
    }
    Play play(options);
    if (english) {
        play.set_replay_prompt("Again (y/n) ?");
    }
    play.answer(TITLE_PAUSE, "");
    play.answer(MENU_PROMPT, "a");
    ASSERT_TRUE(play.reach(NAME_PROMPT)) << play.screen().dump();
    if (repaint) {
        const size_t before = play.session().output().size();
        play.session().signal(SIGWINCH);
        ASSERT_TRUE(play.session().wait_for([&](const Screen&) { return play.session().output().size() > before; }));
        ASSERT_TRUE(play.session().wait_for_program_wait(ProgramWait::KEYBOARD));
    }
    play.session().type("Budget");
    // Alternating picks keep the game varied; the computer's announcements take real seconds.
    play.play_to_end(6, [](int32_t k, const std::vector<int32_t>&) { return static_cast<size_t>(k % 2); });
    play.answer_replay("n");
    play.session().type("");
    if (english) {
        ASSERT_TRUE(play.session().wait_for_text("Special thanks to")) << play.screen().dump();
        EXPECT_EQ(play.session().wait_exit(), 0);
        EXPECT_EQ(play.screen().text(2, 1, 33), "Thanks for the game and goodbye !");
    } else {
        play.expect_exit_screen();
    }
    ASSERT_FALSE(::testing::Test::HasFailure());

    const std::map<std::string, long> counts = read_counts(counts_file);
    ASSERT_EQ(counts.count("allocations"), 1u) << "the hook wrote no counts";
    EXPECT_EQ(counts.at("allocations"), 0);
    EXPECT_EQ(counts.at("most_writes_in_update"), 1);
    // Title, menu, name, every turn, the result, the table and the exit screen.
    EXPECT_GT(counts.at("updates"), 10);
}

TEST(Budget, WholeGameWithoutHeapAndOneWritePerUpdate) { expect_budget("", false); }

TEST(Budget, DoubleWidthAndARepaintToo) { expect_budget("1", true); }

// The translations are looked up in constant tables: no heap and no extra write either.
TEST(Budget, InEnglishToo) { expect_budget("", false, true); }

}  // namespace
