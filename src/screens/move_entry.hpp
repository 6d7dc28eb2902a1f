#pragma once
// Row 22 of the game screen: the player's move prompt and the computer's announcement.
#include <cstdint>

#include "game/typed_entry.hpp"
#include "io/record.hpp"

// The context of the key that leaves the game (i, and a catalogue's own), at the move and the menu.
inline constexpr Text LEAVE_KEY = "leave key";

// Prompts until a line starts with a digit, a minus and a digit, or i/I; sets entry
// to -9..9 or QUIT_ENTRY. Whether the Board holds the value is the caller's question.
void enter_move(int32_t& entry);

// Shows the computer's pick for one to two seconds, then wipes it.
void announce_pick(const int32_t& shown_value);
