#include <gtest/gtest.h>

#include <cstdint>

#include "game/board.hpp"
#include "game/computer.hpp"

namespace {

// What a whole run of games exercised, so the property check is known to reach every mode.
struct Tally {
    int32_t finishers = 0;
    int32_t lead_moves = 0;
    int32_t catch_up_moves = 0;
    int32_t computer_out = 0;
};

int32_t numbers_in_column(const Board& board, int32_t n, int32_t j)
{
    int32_t count = 0;
    for (int32_t i = 1; i <= n; ++i) {
        count += cell(board, i, j) != EMPTY_CELL ? 1 : 0;
    }
    return count;
}

bool row_has_lead(const Board& board, int32_t n, int32_t r, int32_t c, int32_t h)
{
    for (int32_t j = 1; j <= n; ++j) {
        if (cell(board, r, j) != EMPTY_CELL && c + cell(board, r, j) > h) {
            return true;
        }
    }
    return false;
}

bool row_has_reply_leaving_move(const Board& board, int32_t n, int32_t r)
{
    for (int32_t j = 1; j <= n; ++j) {
        if (cell(board, r, j) != EMPTY_CELL && numbers_in_column(board, n, j) > 1) {
            return true;
        }
    }
    return false;
}

// The first-number player keeps every pick in row 1, so its games are short and
// never end on a finisher; the spreading player (the k-th number of the column at
// pick k, counted round) walks the whole Board and reaches every mode.
enum class Script { FIRST_NUMBER, SPREAD };

int32_t scripted_row(const Board& board, int32_t n, int32_t column, Script script, int32_t picks)
{
    const int32_t count = numbers_in_column(board, n, column);
    int32_t wanted = script == Script::FIRST_NUMBER ? 0 : picks % count;
    for (int32_t i = 1; i <= n; ++i) {
        if (cell(board, i, column) != EMPTY_CELL) {
            if (wanted == 0) {
                return i;
            }
            --wanted;
        }
    }
    return 0;
}

// The scripted player against the real computer player, under the turn rules.
void play_one_game(int32_t n, int32_t start_seed, Script script, Tally& tally)
{
    Board board{};
    int32_t seed = start_seed;
    deal_board(board, n, seed);
    int32_t player_points = 0;
    int32_t computer_points = 0;
    int32_t player_column = 1;
    int32_t computer_row = 1;
    int32_t picks = 0;

    for (;;) {
        ASSERT_LE(picks, n * n - 2) << "the game outlived its cells";

        // The player's turn.
        if (line_exhausted(board, n, Column{player_column})) {
            break;
        }
        const int32_t row = scripted_row(board, n, player_column, script, picks);
        ASSERT_NE(row, 0) << "an unexhausted column must hold a number";
        const int32_t picked = cell(board, row, player_column);
        ASSERT_EQ(find_in_column(board, n, player_column, picked), row);
        const int32_t player_before = player_points;
        take_cell(board, row, player_column, player_points);
        EXPECT_EQ(player_points, player_before + picked);
        ++picks;
        computer_row = row;

        // The computer's turn.
        if (line_exhausted(board, n, Row{computer_row})) {
            ++tally.computer_out;
            break;
        }
        const bool lead_possible = row_has_lead(board, n, computer_row, computer_points, player_points);
        const bool reply_possible = row_has_reply_leaving_move(board, n, computer_row);
        const ComputerMove move = choose_computer_move(board, n, computer_row, computer_points, player_points);
        ASSERT_GE(move.column, 1);
        ASSERT_LE(move.column, n);
        ASSERT_NE(cell(board, computer_row, move.column), EMPTY_CELL) << "the computer picked an empty cell";
        ASSERT_EQ(cell(board, computer_row, move.column), move.value);
        const bool last_of_column = numbers_in_column(board, n, move.column) == 1;
        const bool ahead = computer_points + move.value > player_points;
        if (move.finisher) {
            EXPECT_TRUE(last_of_column && ahead) << "a finisher must win the game at once";
            ++tally.finishers;
        } else {
            EXPECT_EQ(ahead, lead_possible) << "lead mode is taken exactly when a number leads";
            if (!lead_possible && reply_possible) {
                EXPECT_FALSE(last_of_column) << "catch-up ended the game while a reply-leaving move existed";
            }
            ++(ahead ? tally.lead_moves : tally.catch_up_moves);
        }
        const int32_t computer_before = computer_points;
        take_cell(board, computer_row, move.column, computer_points);
        EXPECT_EQ(computer_points, computer_before + move.value);
        ++picks;
        player_column = move.column;
        if (move.finisher) {
            EXPECT_TRUE(line_exhausted(board, n, Column{player_column}));
            break;
        }
    }

    // Every cell of the square is either still there or taken once by a pick.
    int32_t remaining = 0;
    for (int32_t j = 1; j <= n; ++j) {
        remaining += numbers_in_column(board, n, j);
    }
    EXPECT_EQ(remaining + picks, n * n - 2);
}

TEST(WholeGame, EverySeedAndSizeFollowsTheTurnRules)
{
    struct Run {
        Script script;
        const char* name;
        Tally tally;
    };
    Run runs[] = {{Script::FIRST_NUMBER, "first number", {}}, {Script::SPREAD, "spread", {}}};
    for (Run& run : runs) {
        for (int32_t n = 6; n <= BOARD_MAX; ++n) {
            for (int32_t seed = 0; seed < 60; ++seed) {
                SCOPED_TRACE(testing::Message() << run.name << " player, N=" << n << " seed=" << seed);
                play_one_game(n, seed, run.script, run.tally);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
    // A player left with an empty column needs the computer to end the game behind,
    // which these scripts never bring about; the other endings must all occur.
    const Tally& spread = runs[1].tally;
    EXPECT_GT(spread.finishers, 0);
    EXPECT_GT(spread.lead_moves, 0);
    EXPECT_GT(spread.catch_up_moves, 0);
    EXPECT_GT(spread.computer_out, 0);
}

}  // namespace
