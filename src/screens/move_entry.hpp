#pragma once
// Row 22 of the game screen: the player's move prompt and the computer's announcement.
#include <cstdint>

#include "game/typed_entry.hpp"

// Prompts until a line starts with a digit, a minus and a digit, or i/I; sets entry
// to -9..9 or QUIT_ENTRY. Whether the Board holds the value is the caller's question.
void enter_move(int32_t& entry);

// Shows the computer's pick for one to two seconds, then wipes it.
void announce_pick(const int32_t& shown_value);
