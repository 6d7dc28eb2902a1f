#pragma once
// What a line typed at the move prompt asks for: the one rule of the move prompt and
// of the checks of recorded games.
#include <cstdint>

// i or I at the move prompt: the player quits.
inline constexpr int32_t QUIT_ENTRY = 99;
// Anything else than a number or i: the prompt asks again without a word.
inline constexpr int32_t REFUSED_ENTRY = 100;

// From the first two bytes of the line (blanks past its end): -9..9, QUIT_ENTRY or
// REFUSED_ENTRY. Whether the Board holds the value is the caller's question.
int32_t typed_entry(char c1, char c2);
