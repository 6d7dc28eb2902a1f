#pragma once

#include <cstdint>

// The game's only source of chance: a linear congruential generator whose
// state, the seed, lives with the caller and is advanced here. Returns a real in
// [lo, hi + 1), computed from the new state; callers truncate it toward zero.
float random_real(int32_t lo, int32_t hi, int32_t& seed_in_out);
