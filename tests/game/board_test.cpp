/*
 * Checks the rules of the square playing board: how cells are stored, how a seed is turned into a
 * deal, when a row or column has run out of numbers, how a value is looked up in a column, and how
 * a cell is taken. The deal tests run the real generator over a board filled beforehand with a
 * marker, so both what was written and what was left alone can be seen. The later tests build
 * small boards from row, column and value triples, so expected answers can be read off the list.
 * The tests share constants only and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "game/board.hpp"
#include "game/random.hpp"
#include "position.hpp"

namespace {

constexpr int32_t SIZES[] = {6, 7, 8, 9};
// Lies outside -9 to 9, so a cell the deal never wrote cannot pass for a dealt number.
constexpr int32_t UNTOUCHED = 77;

bool holds_number(int32_t v) { return v >= -9 && v <= 9; }

TEST(BoardLayout, CellsAreStoredColumnByColumn) {
    Board board = prefilled(0);
    cell(board, 2, 1) = 5;
    cell(board, 1, 2) = 7;
    cell(board, 9, 9) = -3;
    EXPECT_EQ(board.cells[1], 5);
    EXPECT_EQ(board.cells[9], 7);
    EXPECT_EQ(board.cells[80], -3);
    const Board& view = board;
    // Row 4, column 3 is two full columns of nine plus three rows, index 21. Comparing addresses
    // also shows that the const access reaches the board's own cell, not a copy.
    EXPECT_EQ(&cell(view, 4, 3), &board.cells[2 * 9 + 3]);
}

// Every seed the clock can give, every size.
TEST(Deal, EverySeedAndSizeGivesAProperBoard) {
    for (int32_t n : SIZES) {
        for (int32_t start = 0; start < 60; ++start) {
            SCOPED_TRACE(testing::Message() << "N=" << n << " seed=" << start);
            Board board = prefilled(UNTOUCHED);
            // A copy, because the deal advances the seed it is given; the starting value is needed
            // again below to replay the first draw and the whole deal.
            int32_t seed = start;
            deal_board(board, n, seed);

            EXPECT_EQ(cell(board, 1, 1), EMPTY_CELL);
            EXPECT_EQ(cell(board, n, n), EMPTY_CELL);
            for (int32_t i = 1; i <= BOARD_MAX; ++i) {
                for (int32_t j = 1; j <= BOARD_MAX; ++j) {
                    const int32_t v = cell(board, i, j);
                    const bool corner = (i == 1 && j == 1) || (i == n && j == n);
                    if (i > n || j > n) {
                        EXPECT_EQ(v, UNTOUCHED) << "outside the square at " << i << "," << j;
                    } else if (!corner) {
                        EXPECT_TRUE(holds_number(v)) << "cell " << i << "," << j << " = " << v;
                    }
                }
            }
            for (int32_t k = 1; k <= n; ++k) {
                std::multiset<int32_t> row;
                std::multiset<int32_t> column;
                for (int32_t m = 1; m <= n; ++m) {
                    if (cell(board, k, m) != EMPTY_CELL) {
                        row.insert(cell(board, k, m));
                    }
                    if (cell(board, m, k) != EMPTY_CELL) {
                        column.insert(cell(board, m, k));
                    }
                }
                // A set drops repeats while the multiset keeps them, so equal sizes mean no number
                // occurs twice: 3, 3, 5 would give 2 against 3.
                EXPECT_EQ(std::set<int32_t>(row.begin(), row.end()).size(), row.size()) << "row " << k;
                EXPECT_EQ(std::set<int32_t>(column.begin(), column.end()).size(), column.size()) << "column " << k;
            }
            int32_t column_one = 0;
            for (int32_t i = 1; i <= n; ++i) {
                column_one += cell(board, i, 1) != EMPTY_CELL ? 1 : 0;
            }
            // Column 1 loses just its top cell to a corner, since the other corner is in column n;
            // for N = 6 that leaves 5 numbers.
            EXPECT_EQ(column_one, n - 1);

            // The value first dealt into (1, 1) is lost, yet it kept row 1 and column 1 free of itself.
            int32_t first_seed = start;
            // Replays the deal's first draw from the same seed, cut to a whole number in the same
            // way. This holds only while the deal draws for (1, 1) before anything else.
            const int32_t lost = static_cast<int32_t>(random_real(-9, 9, first_seed));
            for (int32_t m = 2; m <= n; ++m) {
                EXPECT_NE(cell(board, 1, m), lost) << "row 1, column " << m;
                EXPECT_NE(cell(board, m, 1), lost) << "column 1, row " << m;
            }

            Board again = prefilled(UNTOUCHED);
            int32_t seed_again = start;
            deal_board(again, n, seed_again);
            // Compares all 81 cells, including those outside the square, which match because both
            // boards began with the same filler.
            EXPECT_EQ(std::memcmp(board.cells, again.cells, sizeof board.cells), 0);
            EXPECT_EQ(seed_again, seed);
            EXPECT_NE(seed, start);
        }
    }
}

// Seed 0 draws -6, -5, 6, -5, 0, 1: the repeated -5 is drawn again, the -6 is lost to the corner.
TEST(Deal, FirstRowOfSeedZeroFollowsTheDrawOrder) {
    Board board = prefilled(UNTOUCHED);
    int32_t seed = 0;
    deal_board(board, 6, seed);
    EXPECT_EQ(cell(board, 1, 1), EMPTY_CELL);
    EXPECT_EQ(cell(board, 1, 2), -5);
    EXPECT_EQ(cell(board, 1, 3), 6);
    EXPECT_EQ(cell(board, 1, 4), 0);
    EXPECT_EQ(cell(board, 1, 5), 1);
}

// The deal gives the Board its size, which every later call reads from it; a deal of
// another size over the same Board changes it.
TEST(Deal, SetsTheBoardsSize) {
    Board board = prefilled(UNTOUCHED, 0);
    // The sizes go down as well as up, so a smaller deal is also tried over the leftovers of a
    // larger one.
    for (const int32_t n : {9, 6, 8, 7}) {
        int32_t seed = 5;
        deal_board(board, n, seed);
        EXPECT_EQ(board.size, n);
        EXPECT_EQ(cell(board, n, n), EMPTY_CELL);
        // Line n has lost only its corner and still holds n - 1 numbers, so it must not count as
        // exhausted.
        EXPECT_FALSE(line_exhausted(board, Column{n}));
        EXPECT_FALSE(line_exhausted(board, Row{n}));
    }
}

TEST(Deal, SeedsGiveDifferentBoards) {
    std::set<std::vector<int32_t>> boards;
    for (int32_t start = 0; start < 60; ++start) {
        Board board = prefilled(UNTOUCHED);
        int32_t seed = start;
        deal_board(board, 9, seed);
        boards.insert(std::vector<int32_t>(std::begin(board.cells), std::end(board.cells)));
    }
    // Asks for at least 51 different boards from 60 seeds, so a few seeds may share a board
    // without failing the test.
    EXPECT_GT(boards.size(), 50u);
}

TEST(LineExhausted, CountsOnlyTheCellsOfTheSquare) {
    // N = 6; row 7 and column 7 hold numbers that a 6 x 6 game never sees.
    const Board board = position({{2, 3, 4}, {7, 1, 5}, {1, 7, 8}, {6, 6, -9}});
    struct Case {
        int32_t index;
        bool column_exhausted;
        bool row_exhausted;
    };
    const Case cases[] = {
        {1, true, true},    // (1, 7) lies outside the square
        {2, true, false},   // row 2 holds 4
        {3, false, true},   // column 3 holds 4
        {6, false, false},  // (6, 6) holds -9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(line_exhausted(board, Column{c.index}), c.column_exhausted);
        EXPECT_EQ(line_exhausted(board, Row{c.index}), c.row_exhausted);
    }
    // The same cells with a larger size: (7, 1) = 5 and (1, 7) = 8 now fall inside the square, so
    // column 1 and row 1 are no longer exhausted.
    Board seven = board;
    seven.size = 7;
    EXPECT_FALSE(line_exhausted(seven, Column{1}));
    EXPECT_FALSE(line_exhausted(seven, Row{1}));
}

// The 0 is the sole number in its row and column, so a check for nonzero cells would wrongly call
// both exhausted.
TEST(LineExhausted, ZeroIsANumber) {
    const Board board = position({{4, 2, 0}});
    EXPECT_FALSE(line_exhausted(board, Column{2}));
    EXPECT_FALSE(line_exhausted(board, Row{4}));
}

TEST(FindInColumn, FindsOnlyNumbersOfTheColumn) {
    const Board board = position({{2, 3, 0}, {4, 3, -7}, {6, 3, 9}, {5, 1, 4}, {7, 3, 2}});
    struct Case {
        int32_t value;
        int32_t row;
    };
    const Case cases[] = {
        {0, 2},           // zero is an ordinary value
        {-7, 4},          // a negative value
        {9, 6},           // the last row of the square
        {4, 0},           // stands elsewhere on the Board
        {5, 0},           // nowhere
        {2, 0},           // row 7 lies outside a 6 x 6 game
        {EMPTY_CELL, 0},  // the quit entry must not match an empty cell
        {10, 0},          // outside -9 to 9
        {-10, 0},         // outside -9 to 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Rows count from 1, which leaves 0 free to mean that the value was not found.
        EXPECT_EQ(find_in_column(board, Column{3}, c.value), c.row);
    }
}

TEST(TakeCell, AddsTheValueAndEmptiesTheCell) {
    struct Case {
        int32_t value;
        int32_t total_before;
        int32_t total_after;
    };
    const Case cases[] = {{7, 3, 10}, {-5, 2, -3}, {-9, -4, -13}, {0, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Board board = position({{3, 2, c.value}, {4, 2, 1}});
        int32_t total = c.total_before;
        total += take_cell(board, 3, 2);
        EXPECT_EQ(total, c.total_after);
        EXPECT_EQ(cell(board, 3, 2), EMPTY_CELL);
        EXPECT_EQ(cell(board, 4, 2), 1);
        // The neighbour's 1 is none of the values taken, so a match here could come only from the
        // emptied cell. For the value 0 it also shows that an emptied cell does not read as zero.
        EXPECT_EQ(find_in_column(board, Column{2}, c.value), 0);
    }
}

TEST(TakeCell, AnEmptyCellAddsNothing) {
    Board board = position({});
    int32_t total = 5;
    // Taking an empty cell must yield 0, not the marker stored there, or the marker would be added
    // to the player's total.
    total += take_cell(board, 2, 2);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(cell(board, 2, 2), EMPTY_CELL);
}

}  // namespace
