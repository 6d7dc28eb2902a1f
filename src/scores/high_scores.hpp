#pragma once
// After every finished game: a won game is ranked into the column of its board size,
// then the high-score file is shown until Enter is pressed.
#include <cstdint>

#include "game/points.hpp"
#include "io/record.hpp"

void update_high_scores(Points points, int32_t n, const Field<8>& player_name);

// The same update, then the reader's table: the player's place when the win is ranked,
// then each size's entries as "rank, name, points", until Enter (the repeat key says
// the table again).
void update_high_scores_told(Points points, int32_t n, const Field<8>& player_name);
