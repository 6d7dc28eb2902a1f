#pragma once
// After every finished game: a won game is ranked into the column of its board size,
// then the high-score file is shown until Enter is pressed.
#include <cstdint>

#include "io/record.hpp"

void update_high_scores(const int32_t& player_points, const int32_t& n, const Field<8>& player_name,
                        const int32_t& computer_points);
