#include "game/board.hpp"

#include "game/random.hpp"

namespace {

constexpr int32_t LOWEST_VALUE = -9;
constexpr int32_t HIGHEST_VALUE = 9;

bool clashes(const Board& board, Row row, Column column, int32_t v) {
    for (int32_t k = 1; k < column.j; ++k) {
        if (cell(board, row.i, k) == v) {
            return true;
        }
    }
    for (int32_t k = 1; k < row.i; ++k) {
        if (cell(board, k, column.j) == v) {
            return true;
        }
    }
    return false;
}

}  // namespace

void deal_board(Board& board, int32_t n, int32_t& deal_seed_in_out) {
    board.size = n;
    // Row by row, left to right: the order fixes which Board a seed gives.
    // At most 16 earlier neighbours and 19 possible values, so the redraw ends.
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j) {
            int32_t v = 0;
            do {
                v = static_cast<int32_t>(random_real(LOWEST_VALUE, HIGHEST_VALUE, deal_seed_in_out));
            } while (clashes(board, Row{i}, Column{j}, v));
            cell(board, i, j) = v;
        }
    }
    // The corner values took part in the distinctness test above and are lost here.
    cell(board, 1, 1) = EMPTY_CELL;
    cell(board, n, n) = EMPTY_CELL;
}

bool line_exhausted(const Board& board, Column column) {
    const int32_t n = board.size;
    int32_t empty = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (cell(board, i, column.j) == EMPTY_CELL) {
            ++empty;
        }
    }
    return empty == n;
}

bool line_exhausted(const Board& board, Row row) {
    const int32_t n = board.size;
    int32_t empty = 0;
    for (int32_t j = 1; j <= n; ++j) {
        if (cell(board, row.i, j) == EMPTY_CELL) {
            ++empty;
        }
    }
    return empty == n;
}

int32_t find_in_column(const Board& board, Column player_column, int32_t value) {
    // Without the range test an entry of 99 would "find" an empty cell.
    if (value < LOWEST_VALUE || value > HIGHEST_VALUE) {
        return 0;
    }
    for (int32_t i = 1; i <= board.size; ++i) {
        if (cell(board, i, player_column.j) == value) {
            return i;
        }
    }
    return 0;
}

int32_t take_cell(Board& board, int32_t i, int32_t j) {
    int32_t& picked = cell(board, i, j);
    if (picked == EMPTY_CELL) {
        return 0;
    }
    const int32_t value = picked;
    picked = EMPTY_CELL;
    return value;
}
