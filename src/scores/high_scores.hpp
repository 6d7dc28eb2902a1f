#pragma once
// After every finished game: a won game is ranked into the column of its board size,
// then the high-score file is shown until Enter is pressed.
#include <cstdint>

#include "io/record.hpp"

void update_high_scores(const int32_t& player_points, const int32_t& n, const Field<8>& player_name,
                        const int32_t& computer_points);

// The same update, then the reader's table: the player's place when the win is ranked,
// then each size's entries as "rank, name, points", until Enter (the repeat key says
// the table again).
void update_high_scores_told(const int32_t& player_points, const int32_t& n, const Field<8>& player_name,
                             const int32_t& computer_points);
