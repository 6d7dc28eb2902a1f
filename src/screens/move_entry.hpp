#pragma once
// Row 22 of the game screen: the player's move prompt and the computer's announcement.
#include <cstdint>

#include "game/typed_entry.hpp"
#include "io/record.hpp"

// The context of the key that leaves the game (i, and a catalogue's own), at the move and the menu.
inline constexpr Text LEAVE_KEY = "leave key";

// The reader's entries for its keys: the question again with its facts (REPEAT_KEY),
// the whole board.
inline constexpr int32_t REPEAT_ENTRY = 98;
inline constexpr int32_t BOARD_ENTRY = 97;
inline constexpr char BOARD_KEY = 't';

// Prompts until a line starts with a digit, a minus and a digit, or i/I; sets entry
// to -9..9 or QUIT_ENTRY. Whether the Board holds the value is the caller's question.
void enter_move(int32_t& entry);

// Shows the computer's pick for one to two seconds, then wipes it.
void announce_pick(const int32_t& shown_value);

// The reader's move question: asks until a line starts with a number or i/I as at
// enter_move, or with the repeat or board key (REPEAT_ENTRY, BOARD_ENTRY); says why it
// asks again.
void ask_move(int32_t& entry);
// The entry is not in the player's column.
void tell_refused(const int32_t& entry);
// The computer's pick, for the same wait as the announcement's.
void tell_pick(const int32_t& row, const int32_t& value, const int32_t& column);
