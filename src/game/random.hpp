#pragma once

#include <cstdint>

// The game's only source of chance: a linear congruential generator whose
// state lives with the caller. Returns a real in [lo, hi + 1), computed from
// the new state; callers truncate it toward zero.
float random_real(const int32_t& lo, const int32_t& hi, int32_t& seed);
