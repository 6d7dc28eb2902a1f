/*
 * Plays whole games on a dealt board, the scripted player's picks alternating with the real
 * computer's choices until one of the endings is reached. The turns are chained through the board:
 * the row of the player's pick becomes the computer's row, and the column of the computer's pick
 * becomes the player's next column.
 */
#include "harness/scripted_game.hpp"

#include <algorithm>

size_t first_number(int32_t /*pick*/, const std::vector<int32_t>& /*numbers*/) { return 0; }

size_t spread(int32_t pick, const std::vector<int32_t>& /*numbers*/) { return static_cast<size_t>(pick); }

size_t greedy(int32_t /*pick*/, const std::vector<int32_t>& numbers) {
    return static_cast<size_t>(std::max_element(numbers.begin(), numbers.end()) - numbers.begin());
}

Board dealt_board(int32_t n, int32_t seed, const std::vector<std::pair<int32_t, int32_t>>& taken) {
    Board board{};
    std::fill(std::begin(board.cells), std::end(board.cells), EMPTY_CELL);
    deal_board(board, n, seed);
    int32_t total = 0;
    for (const auto& [i, j] : taken) {
        total += take_cell(board, i, j);
    }
    return board;
}

ScriptedGame start_scripted_game(int32_t n, int32_t seed) {
    // The computer's row 1 is only a start value: the player's first pick replaces it before it is
    // read.
    return ScriptedGame{n, dealt_board(n, seed), 1, 1, 0, 0, 0, 0};
}

Ending play_scripted_game(ScriptedGame& game, const PickPolicy& pick, const ComputerTurnObserver& observe) {
    const int32_t n = game.n;
    for (;;) {
        // A pick uses up one cell, so more than n * n picks means that cells are not being
        // emptied; without this check such a game might not end.
        if (game.player_picks + game.computer_picks > n * n) {
            return Ending::CELLS_OUTLIVED;
        }
        if (line_exhausted(game.board, Column{game.player_column})) {
            return Ending::PLAYER_OUT;
        }
        // The check above has to leave at least one number here, because the index is taken modulo
        // their count.
        std::vector<int32_t> numbers;
        for (int32_t i = 1; i <= n; ++i) {
            if (cell(game.board, i, game.player_column) != EMPTY_CELL) {
                numbers.push_back(cell(game.board, i, game.player_column));
            }
        }
        // The player types the number; the game loop finds its row.
        const int32_t value = numbers[pick(game.player_picks, numbers) % numbers.size()];
        const int32_t row = find_in_column(game.board, Column{game.player_column}, value);
        if (row == 0) {
            return Ending::NUMBER_NOT_FOUND;
        }
        game.player_points += take_cell(game.board, row, game.player_column);
        ++game.player_picks;
        game.computer_row = row;

        if (line_exhausted(game.board, Row{game.computer_row})) {
            return Ending::COMPUTER_OUT;
        }
        const ComputerMove move =
            choose_computer_move(game.board, game.computer_row, Points{game.player_points, game.computer_points});
        // Without an observer the game simply goes on.
        if (observe && !observe(game, move)) {
            return Ending::STOPPED;
        }
        game.computer_points += take_cell(game.board, game.computer_row, move.column);
        ++game.computer_picks;
        if (move.finisher) {
            return Ending::FINISHER;
        }
        game.player_column = move.column;
    }
}
