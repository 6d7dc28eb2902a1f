// The program's budgets over a whole game with the real clock: no heap allocation
// from the first screen to the exit screen, one write call per screen update.
#include <gtest/gtest.h>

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

TEST(Budget, WholeGameWithoutHeapAndOneWritePerUpdate) {
    if (DUKALO_SANITIZED) {
        GTEST_SKIP() << "sanitized build: the sanitizers replace the allocator, so there is no count hook";
    }
    TempDir dir;
    const std::string counts_file = dir.path() + "/counts";
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_COUNT_HOOK}, {"DUKALO_COUNT_FILE", counts_file}};
    Play play(options);
    play.start_game("a", "Budget");
    // Alternating picks keep the game varied; the computer's announcements take real seconds.
    play.play_to_end(6, [](int32_t k, const std::vector<int32_t>&) { return static_cast<size_t>(k % 2); });
    play.answer_replay("n");
    play.session().type("");
    play.expect_exit_screen();
    ASSERT_FALSE(HasFailure());

    const std::map<std::string, long> counts = read_counts(counts_file);
    ASSERT_EQ(counts.count("allocations"), 1u) << "the hook wrote no counts";
    EXPECT_EQ(counts.at("allocations"), 0);
    EXPECT_EQ(counts.at("most_writes_in_update"), 1);
    // Title, menu, name, every turn, the result, the table and the exit screen.
    EXPECT_GT(counts.at("updates"), 10);
}

}  // namespace
