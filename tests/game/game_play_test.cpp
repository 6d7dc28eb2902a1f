#include <gtest/gtest.h>

#include <cstdint>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "harness/scripted_game.hpp"

namespace {

// What a whole run of games exercised, so the property check is known to reach every mode.
struct Tally {
    int32_t finishers = 0;
    int32_t lead_moves = 0;
    int32_t catch_up_moves = 0;
    int32_t computer_out = 0;
};

int32_t numbers_in_column(const Board& board, int32_t n, int32_t j) {
    int32_t count = 0;
    for (int32_t i = 1; i <= n; ++i) {
        count += cell(board, i, j) != EMPTY_CELL ? 1 : 0;
    }
    return count;
}

bool row_has_lead(const Board& board, int32_t n, int32_t r, int32_t c, int32_t h) {
    for (int32_t j = 1; j <= n; ++j) {
        if (cell(board, r, j) != EMPTY_CELL && c + cell(board, r, j) > h) {
            return true;
        }
    }
    return false;
}

bool row_has_reply_leaving_move(const Board& board, int32_t n, int32_t r) {
    for (int32_t j = 1; j <= n; ++j) {
        if (cell(board, r, j) != EMPTY_CELL && numbers_in_column(board, n, j) > 1) {
            return true;
        }
    }
    return false;
}

int32_t sum_of_numbers(const Board& board, int32_t n) {
    int32_t sum = 0;
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j) {
            sum += cell(board, i, j) != EMPTY_CELL ? cell(board, i, j) : 0;
        }
    }
    return sum;
}

// The computer's choice against the rules, in the position it was made in.
void check_computer_turn(const ScriptedGame& game, const ComputerMove& move, Tally& tally) {
    const Board& board = game.board;
    const int32_t n = game.n;
    const int32_t r = game.computer_row;
    ASSERT_GE(move.column, 1);
    ASSERT_LE(move.column, n);
    ASSERT_NE(cell(board, r, move.column), EMPTY_CELL) << "the computer picked an empty cell";
    ASSERT_EQ(cell(board, r, move.column), move.value);
    const bool lead_possible = row_has_lead(board, n, r, game.computer_points, game.player_points);
    const bool last_of_column = numbers_in_column(board, n, move.column) == 1;
    const bool ahead = game.computer_points + move.value > game.player_points;
    if (move.finisher) {
        EXPECT_TRUE(last_of_column && ahead) << "a finisher must win the game at once";
        ++tally.finishers;
        return;
    }
    EXPECT_EQ(ahead, lead_possible) << "lead mode is taken exactly when a number leads";
    if (!lead_possible && row_has_reply_leaving_move(board, n, r)) {
        EXPECT_FALSE(last_of_column) << "catch-up ended the game while a reply-leaving move existed";
    }
    ++(ahead ? tally.lead_moves : tally.catch_up_moves);
}

// The scripted player against the real computer player, under the turn rules.
void play_one_game(int32_t n, int32_t seed, const PickPolicy& pick, Tally& tally) {
    ScriptedGame game = start_scripted_game(n, seed);
    const int32_t dealt_sum = sum_of_numbers(game.board, n);
    ComputerMove last{0, 0, false};
    const Ending ending = play_scripted_game(game, pick, [&](const ScriptedGame& now, const ComputerMove& move) {
        check_computer_turn(now, move, tally);
        last = move;
        return !::testing::Test::HasFatalFailure();
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    switch (ending) {
    case Ending::PLAYER_OUT:
        break;
    case Ending::COMPUTER_OUT:
        ++tally.computer_out;
        break;
    case Ending::FINISHER:
        EXPECT_TRUE(line_exhausted(game.board, Column{last.column}));
        break;
    default:
        FAIL() << "the game broke the turn rules: ending " << static_cast<int>(ending);
    }

    // Every cell of the square is either still there or taken once by a pick, and
    // every number taken went to the points of the side that took it.
    int32_t remaining = 0;
    for (int32_t j = 1; j <= n; ++j) {
        remaining += numbers_in_column(game.board, n, j);
    }
    EXPECT_EQ(remaining + game.player_picks + game.computer_picks, n * n - 2);
    EXPECT_EQ(sum_of_numbers(game.board, n) + game.player_points + game.computer_points, dealt_sum);
}

TEST(WholeGame, EverySeedAndSizeFollowsTheTurnRules) {
    // The first-number player keeps every pick in row 1, so its games are short and
    // never end on a finisher; the spreading player walks the whole Board and reaches
    // every mode.
    struct Run {
        PickPolicy pick;
        const char* name;
        Tally tally;
    };
    Run runs[] = {{first_number, "first number", {}}, {spread, "spread", {}}};
    for (Run& run : runs) {
        for (int32_t n = 6; n <= BOARD_MAX; ++n) {
            for (int32_t seed = 0; seed < 60; ++seed) {
                SCOPED_TRACE(testing::Message() << run.name << " player, N=" << n << " seed=" << seed);
                play_one_game(n, seed, run.pick, run.tally);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
    // A player left with an empty column needs the computer to end the game behind,
    // which these scripts never bring about; the other endings must all occur.
    const Tally& spreading = runs[1].tally;
    EXPECT_GT(spreading.finishers, 0);
    EXPECT_GT(spreading.lead_moves, 0);
    EXPECT_GT(spreading.catch_up_moves, 0);
    EXPECT_GT(spreading.computer_out, 0);
}

}  // namespace
