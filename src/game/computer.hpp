#pragma once

#include <cstdint>

#include "game/board.hpp"

struct ComputerMove {
    int32_t column;
    int32_t value;
    bool finisher;  // set only for a winning finisher: the game ends with this pick
};

// One number of the computer's row: its value and its column.
struct Candidate {
    int32_t value;
    int32_t column;
};

// Candidates in increasing column order.
struct Candidates {
    Candidate items[BOARD_MAX];
    int32_t count;
};

// The computer's pick from row r, which must hold at least one number.
// Deterministic; reads the Board only.
ComputerMove choose_computer_move(const Board& board, const int32_t& n, const int32_t& r, const int32_t& computer_points, const int32_t& player_points);

// Largest value among the candidates that put the computer ahead; the first
// column on equal values. Needs at least one candidate.
Candidate choose_lead_move(const Candidates& lead, const int32_t& computer_points);

// Pick when no number puts the computer ahead: default, forcing move, then a
// look-ahead over the player's greedy reply and the computer's greedy answer.
// Needs at least one candidate.
Candidate choose_catch_up_move(const Candidates& catch_up, const Board& board, const int32_t& n, const int32_t& r, const int32_t& computer_points, const int32_t& player_points);
