#pragma once
// Whole games under the turn rules without the screens: a scripted player against the
// real computer player, in the order of the game loop. Used by the tests and the benchmark.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"

// Which of the numbers of the player's column, top to bottom, the player takes at its
// pick-th pick (counted from 0); the index is taken modulo their count.
using PickPolicy = std::function<size_t(int32_t pick, const std::vector<int32_t>& numbers)>;

// Always the top number: every pick stays in row 1, so the games are short.
size_t first_number(int32_t pick, const std::vector<int32_t>& numbers);
// The pick-th number, counted round: the games walk the whole Board.
size_t spread(int32_t pick, const std::vector<int32_t>& numbers);
// The largest number, the top one on equal values: the player often keeps the lead.
size_t greedy(int32_t pick, const std::vector<int32_t>& numbers);

// The board the deal gives for the seed, cells outside the square empty, then the
// given cells (row, column) taken.
Board dealt_board(int32_t n, int32_t seed, const std::vector<std::pair<int32_t, int32_t>>& taken = {});

// The game state the game loop keeps, and the picks made so far.
struct ScriptedGame {
    int32_t n;
    Board board;
    int32_t player_column;
    int32_t computer_row;
    int32_t player_points;
    int32_t computer_points;
    int32_t player_picks;
    int32_t computer_picks;
};

// At its first move: the dealt board, column 1, no points.
ScriptedGame start_scripted_game(int32_t n, int32_t seed);

enum class Ending : uint8_t {
    PLAYER_OUT,        // the player's column is empty
    COMPUTER_OUT,      // the computer's row is empty
    FINISHER,          // the computer took a winning finisher; player_column stays, as in the game loop
    STOPPED,           // the observer asked to stop
    NUMBER_NOT_FOUND,  // find_in_column missed the number the player took from the column
    CELLS_OUTLIVED,    // more picks than cells: a pick did not empty its cell
};

// Shown each computer turn before the pick is applied: the game with the player's pick
// applied and computer_row set, and the computer's choice. False stops the game.
using ComputerTurnObserver = std::function<bool(const ScriptedGame& game, const ComputerMove& move)>;

Ending play_scripted_game(ScriptedGame& game, const PickPolicy& pick, const ComputerTurnObserver& observe = {});
