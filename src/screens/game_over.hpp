#pragma once
// The game-over screen: the result on rows 22 to 24 and the winner's side of the header blinking.
#include <cstdint>

#include "game/points.hpp"
#include "io/record.hpp"

// Advances the seed end_seconds once for a tie, twice when a side has won; changes nothing
// else. Leaves the cursor at row 24, column 2, with a line advance due before the next record.
void show_game_over(const Field<8>& player_name, int32_t& end_seconds_in_out, Points points);

// The headline and remark of a result, 1 to 3 each, as show_game_over chooses them.
struct Remark {
    int32_t headline;
    int32_t remark;
};

// The choice of show_game_over, with the same draws: advances end_seconds once for a
// tie, twice when a side has won (for a tie the remark is 0).
Remark choose_remark(int32_t& end_seconds_in_out, Points points);

// The reader's game over: who won, both sides' points, the headline and the remark.
void tell_game_over(Points points, Remark remark);
