#pragma once

#include <cstdint>

#include "game/board.hpp"
#include "game/points.hpp"

struct ComputerMove {
    int32_t column;
    int32_t value;
    bool finisher;  // set only for a winning finisher: the game ends with this pick
};

// Which step of the rule decided a pick: for the checks of recorded games and the tests.
enum class ComputerStage : uint8_t {
    FINISHER,      // a number that puts the computer ahead and ends the game
    LEAD,          // the largest number that puts the computer ahead
    LAST_NUMBERS,  // every number of the row is the last of its column: the largest
    FORCING,       // the player stays behind whatever the reply
    LOOK_AHEAD,    // the smallest lead left to the player after three moves
    DEFAULT,       // no look-ahead record: the largest number that leaves a reply
};

// The computer's pick from row r, which must hold at least one number.
// Deterministic; reads the Board only.
ComputerMove choose_computer_move(const Board& board, int32_t r, Points points);
// The same pick, and the step that decided it.
ComputerMove choose_computer_move(const Board& board, int32_t r, Points points, ComputerStage& stage_out);
