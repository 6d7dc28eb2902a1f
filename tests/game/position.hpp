#pragma once

#include <cstdint>
#include <vector>

#include "game/board.hpp"

// A number placed on a hand-built position: row i, column j, value v.
struct Placed {
    int32_t i;
    int32_t j;
    int32_t v;
};

// All 81 cells holding the same value, for a game of the given size.
inline Board prefilled(int32_t value, int32_t size = 6) {
    Board board{};
    board.size = size;
    for (int32_t& c : board.cells) {
        c = value;
    }
    return board;
}

// All 81 cells empty, then the given numbers placed, for a game of the given size.
inline Board position(const std::vector<Placed>& numbers, int32_t size = 6) {
    Board board = prefilled(EMPTY_CELL, size);
    for (const Placed& p : numbers) {
        cell(board, p.i, p.j) = p.v;
    }
    return board;
}
