#pragma once
// The board screen: both views of the score header, the Board and its active line
// in the 40-column game screen.
#include <cstdint>

#include "game/board.hpp"
#include "game/points.hpp"
#include "io/record.hpp"

enum class Side : uint8_t { PLAYER, COMPUTER };

// The game screen's start: the 40-column mode on a yellow background.
void start_game_screen();

// Row 1: the name and both totals, the side's half of the header in the given attributes,
// then the tail.
void draw_score_header(const Field<8>& player_name, Points points, Side side, Text attributes, Text tail);

// Highlights the player's side of the header and the active column. Leaves the
// cursor after the bottom border (row 2N+3, column 4N) with a no-advance record pending.
void draw_player_view(const Board& board, int32_t column, Points points, const Field<8>& player_name);

// Highlights the computer's side of the header and the active row; ends like the player view.
void draw_computer_view(const Board& board, int32_t row, Points points, const Field<8>& player_name);

// The reader's board, as plain lines (the texts in Croatian, their English beside them).

// The player's turn: the column, its numbers from the top with their rows (empty cells
// skipped), or that it is empty, then both sides' points.
void tell_player_turn(const Board& board, int32_t column, Points points);
// The computer finds its row empty.
void tell_empty_row(int32_t row);
// The whole board, column by column, each column's cells from the top, an empty one named.
void tell_board(const Board& board, int32_t column);
