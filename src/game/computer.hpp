#pragma once

#include <cstdint>

#include "game/board.hpp"

struct ComputerMove {
    int32_t column;
    int32_t value;
    bool finisher;  // set only for a winning finisher: the game ends with this pick
};

// The computer's pick from row r, which must hold at least one number.
// Deterministic; reads the Board only.
ComputerMove choose_computer_move(const Board& board, const int32_t& n, const int32_t& r,
                                  const int32_t& computer_points, const int32_t& player_points);
