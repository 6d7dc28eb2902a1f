#pragma once

#include <cstdint>

// The two totals of a game, the player's first, as the screens show them; every call
// that takes both takes them as one Points.
struct Points {
    int32_t player;
    int32_t computer;
};
