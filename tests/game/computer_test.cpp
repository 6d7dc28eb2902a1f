#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "position.hpp"

namespace {

struct MoveCase {
    std::string name;
    int32_t n;
    int32_t r;
    int32_t computer_points;
    int32_t player_points;
    std::vector<Placed> numbers;
    int32_t column;
    int32_t value;
    bool finisher;
};

const std::vector<MoveCase>& move_cases() {
    // A case to a few lines, its numbers on one.
    // clang-format off
    static const std::vector<MoveCase> cases = {
        // Default 4 (column 4); look-ahead: 2 gives D = 14 - (2 + 6) = 6, 4 gives 13 - (4 - 5) = 14.
        // Counting the reply's own cell as the computer's answer would turn it to 4.
        {"worked example", 6, 1, 0, 5,
         {{1, 3, 2}, {1, 4, 4}, {2, 3, 9}, {5, 3, -3}, {2, 4, 1}, {6, 4, 8}, {2, 6, 6}, {6, 1, -5}},
         3, 2, false},
        // The computer answers 9 with its best number of row 2, 6 rather than -4: D stays 6.
        {"the computer's answer is its largest number", 6, 1, 0, 5,
         {{1, 3, 2}, {1, 4, 4}, {2, 3, 9}, {5, 3, -3}, {2, 4, 1}, {6, 4, 8}, {2, 6, 6}, {2, 1, -4}, {6, 1, -5}},
         3, 2, false},
        // 11 beats 14 - 6 and 14 - 8; the look-ahead alone would take 4 (D = 17 - 23).
        {"forcing move beats a larger value", 6, 1, 10, 14,
         {{1, 2, 1}, {1, 5, 4}, {3, 2, -6}, {4, 2, -8}, {2, 5, 3}, {2, 6, 9}},
         2, 1, false},
        // 14 - 3 equals 11: a tie is no forcing move, and -3 leaves its row empty.
        {"a reply that ties is not forced", 6, 1, 10, 14,
         {{1, 2, 1}, {1, 5, 4}, {3, 2, -6}, {4, 2, -3}, {2, 5, 3}, {2, 6, 9}},
         5, 4, false},
        {"two forcing moves: the lower column", 6, 1, 0, 6,
         {{1, 2, 1}, {3, 2, -7}, {1, 4, 3}, {2, 4, -4}, {5, 4, -9}},
         2, 1, false},
        {"winning finisher before a larger lead", 6, 1, 0, 0,
         {{1, 2, 3}, {1, 4, 8}, {3, 4, -2}, {1, 5, -1}},
         2, 3, true},
        {"two finishers: the lowest column", 7, 2, 4, 5,
         {{2, 3, 2}, {2, 5, 6}, {2, 6, 9}, {4, 6, 1}},
         3, 2, true},
        {"finisher in the last column of a 9 x 9 game", 9, 9, 0, 0,
         {{9, 1, 5}, {3, 1, 1}, {9, 9, 2}},
         9, 2, true},
        // Row 7 lies outside a 6 x 6 game, so 3 is the last number of column 2.
        {"cells outside the square are no replies", 6, 1, 0, 0,
         {{1, 2, 3}, {7, 2, 4}, {1, 4, 8}, {3, 4, -2}},
         2, 3, true},
        {"lead mode takes the largest lead whatever it hands over", 6, 3, 5, 3,
         {{3, 1, -1}, {2, 1, 2}, {3, 2, 6}, {1, 2, 9}, {5, 2, 8}, {3, 4, -4}},
         2, 6, false},
        // A start value above these sums would keep the first column, -8.
        {"lead sums far below zero", 6, 1, -20, -30,
         {{1, 1, -8}, {2, 1, 4}, {1, 4, -3}, {3, 4, 2}},
         4, -3, false},
        {"equal leads: the first column", 6, 1, 0, 0,
         {{1, 2, 5}, {2, 2, 1}, {1, 5, 5}, {3, 5, 1}},
         2, 5, false},
        // Both records have D = 15 - 5 = 10; the default would be 3.
        {"equal records: the higher column", 6, 1, 0, 10,
         {{1, 2, 3}, {2, 2, 5}, {2, 6, 2}, {1, 4, 1}, {3, 4, 5}, {3, 5, 4}},
         4, 1, false},
        // 3 + 2 = 5 is no lead, so the lone 2 is no finisher; -1 leaves a reply and gets a record.
        {"a sum equal to the player's is catch-up", 6, 1, 3, 5,
         {{1, 3, 2}, {1, 5, -1}, {4, 5, 1}, {4, 2, 6}},
         5, -1, false},
        // Every greedy reply empties its row, so no record; the lone 5 would end the game.
        {"no record: the default", 6, 1, 0, 10,
         {{1, 2, 3}, {2, 2, 4}, {4, 2, -2}, {4, 3, 7}, {1, 4, 1}, {3, 4, 2}, {1, 6, 5}},
         2, 3, false},
        {"equal defaults: the later candidate", 6, 1, 0, 10,
         {{1, 2, 3}, {2, 2, 4}, {1, 4, 3}, {3, 4, 2}},
         4, 3, false},
        // The first of two equal replies is the greedy one: D = 15 - 7 = 8 against 12 - 3 = 9.
        {"equal replies: the first row", 6, 1, 0, 10,
         {{1, 2, 1}, {2, 2, 5}, {4, 2, 5}, {2, 6, 6}, {4, 5, -3}, {1, 4, 3}, {3, 4, 2}, {3, 5, 0}},
         2, 1, false},
        // Every candidate is the last of its column: any pick ends the game, the largest loses least.
        {"only game-enders: the largest value", 6, 1, 0, 10,
         {{1, 2, 4}, {1, 4, -3}, {1, 5, 6}},
         5, 6, false},
        {"only game-enders, equal values: the first column", 6, 1, 0, 10,
         {{1, 2, 4}, {1, 3, 7}, {1, 5, 7}, {1, 6, -2}},
         3, 7, false},
        // The row's one number is the last of its column and leaves the computer behind
        // (or level): it is still taken, and it is no finisher.
        {"a single number, the last of its column, behind", 6, 2, 0, 10,
         {{2, 4, -3}, {1, 1, 5}, {3, 6, 9}},
         4, -3, false},
        {"a single number, the last of its column, level", 7, 7, 3, 5,
         {{7, 7, 2}, {1, 1, 8}},
         7, 2, false},
        {"a single number, the last of its column, in the first column of a 9 x 9 game", 9, 5, -4, 4,
         {{5, 1, 8}, {6, 2, 1}},
         1, 8, false},
    };
    // clang-format on
    return cases;
}

TEST(ChooseComputerMove, Positions) {
    for (const MoveCase& c : move_cases()) {
        SCOPED_TRACE(c.name);
        const Board board = position(c.numbers, c.n);
        const ComputerMove move = choose_computer_move(board, c.r, Points{c.player_points, c.computer_points});
        EXPECT_EQ(move.column, c.column);
        EXPECT_EQ(move.value, c.value);
        EXPECT_EQ(move.finisher, c.finisher);
    }
}

// N only bounds the scans: with nothing beyond the square, a larger N changes nothing.
TEST(ChooseComputerMove, LargerSizesChooseTheSame) {
    for (const MoveCase& c : move_cases()) {
        const bool inside =
            std::all_of(c.numbers.begin(), c.numbers.end(), [&](const Placed& p) { return p.i <= c.n && p.j <= c.n; });
        if (!inside) {
            continue;
        }
        for (int32_t n = c.n; n <= BOARD_MAX; ++n) {
            const Board board = position(c.numbers, n);
            SCOPED_TRACE(testing::Message() << c.name << ", N=" << n);
            const ComputerMove move = choose_computer_move(board, c.r, Points{c.player_points, c.computer_points});
            EXPECT_EQ(move.column, c.column);
            EXPECT_EQ(move.value, c.value);
            EXPECT_EQ(move.finisher, c.finisher);
        }
    }
}

}  // namespace

namespace {

// The step the computer names for its pick, for the checks of recorded games: the same
// pick as without it, and the step its case is about.
TEST(ChooseComputerMove, TheStepThatDecided) {
    const std::vector<std::pair<std::string, ComputerStage>> stages = {
        {"worked example", ComputerStage::LOOK_AHEAD},
        {"forcing move beats a larger value", ComputerStage::FORCING},
        {"two forcing moves: the lower column", ComputerStage::FORCING},
        {"winning finisher before a larger lead", ComputerStage::FINISHER},
        {"lead mode takes the largest lead whatever it hands over", ComputerStage::LEAD},
        {"equal records: the higher column", ComputerStage::LOOK_AHEAD},
        {"no record: the default", ComputerStage::DEFAULT},
        {"only game-enders: the largest value", ComputerStage::LAST_NUMBERS},
        {"a single number, the last of its column, level", ComputerStage::LAST_NUMBERS},
    };
    size_t named = 0;
    for (const MoveCase& c : move_cases()) {
        SCOPED_TRACE(c.name);
        const Board board = position(c.numbers, c.n);
        ComputerStage stage = ComputerStage::LEAD;
        const ComputerMove move = choose_computer_move(board, c.r, Points{c.player_points, c.computer_points}, stage);
        const ComputerMove plain = choose_computer_move(board, c.r, Points{c.player_points, c.computer_points});
        EXPECT_EQ(move.column, plain.column);
        EXPECT_EQ(move.value, plain.value);
        EXPECT_EQ(move.finisher, plain.finisher);
        EXPECT_EQ(stage == ComputerStage::FINISHER, move.finisher);
        for (const auto& [name, wanted] : stages) {
            if (name == c.name) {
                EXPECT_EQ(static_cast<int>(stage), static_cast<int>(wanted));
                ++named;
            }
        }
    }
    EXPECT_EQ(named, stages.size());
}

}  // namespace
