#pragma once

#include <cstdint>

inline constexpr int32_t EMPTY_CELL = 99;
inline constexpr int32_t BOARD_MAX = 9;

// Stored column by column: cell (i, j) is cells[(j - 1) * BOARD_MAX + (i - 1)].
// A game of size N (set by the deal) uses rows and columns 1..N only.
struct Board {
    int32_t cells[BOARD_MAX * BOARD_MAX];
    int32_t size;
};

// Inline: the computer's look-ahead reads cells in its innermost loops.
inline int32_t& cell(Board& board, int32_t i, int32_t j) { return board.cells[(j - 1) * BOARD_MAX + (i - 1)]; }
inline const int32_t& cell(const Board& board, int32_t i, int32_t j) {
    return board.cells[(j - 1) * BOARD_MAX + (i - 1)];
}

// Deals rows and columns 1..N with distinct values per row and column, then
// empties (1, 1) and (N, N); the Board's size becomes N. Advances the seed; the
// same seed and N always give the same Board.
void deal_board(Board& board, int32_t n, int32_t& deal_seed_in_out);

struct Column {
    int32_t j;
};
struct Row {
    int32_t i;
};

// True when none of the N cells of the line holds a number.
bool line_exhausted(const Board& board, Column column);
bool line_exhausted(const Board& board, Row row);

// Row 1..N of the cell of player_column that holds value, or 0 when no row
// holds it (a value outside -9..9, EMPTY_CELL included, is never found).
int32_t find_in_column(const Board& board, Column player_column, int32_t value);

// Empties cell (i, j) and returns the number it held, which the picker adds to its
// total; an empty cell is left as it is and gives 0.
int32_t take_cell(Board& board, int32_t i, int32_t j);
