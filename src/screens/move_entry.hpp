#pragma once
// Row 22 of the game screen: the player's move prompt and the computer's announcement.
#include <cstdint>

#include "game/board.hpp"
#include "game/typed_entry.hpp"
#include "io/language.hpp"
#include "io/record.hpp"

// The key that leaves the game (i, and a catalogue's own), at the move and the menu.
inline constexpr Key LEAVE_KEY{"leave key", "i"};

// The reader's entries for its keys: the question again with its facts (REPEAT_KEY),
// the whole board.
inline constexpr int32_t REPEAT_ENTRY = 98;
inline constexpr int32_t BOARD_ENTRY = 97;
inline constexpr char BOARD_KEY = 't';

// Prompts until a line starts with a digit, a minus and a digit, or i/I; returns the
// entry, -9..9 or QUIT_ENTRY. Whether the Board holds the value is the caller's question.
int32_t enter_move();
// Wipes the entry after it was read, before the Board is looked at.
void wipe_move_entry();

// Shows the computer's pick for one to two seconds, then wipes it.
void announce_pick(int32_t shown_value);
// The winning finisher's announcement, then its row and column as a list record.
void announce_finisher(int32_t shown_value, Row row, Column column);

// The reader's move question: asks until a line starts with a number or i/I as at
// enter_move, or with the repeat or board key (REPEAT_ENTRY, BOARD_ENTRY), and returns
// that entry; says why it asks again.
int32_t ask_move();
// The entry is not in the player's column.
void tell_refused(int32_t entry);
// The computer's pick, for the same wait as the announcement's.
void tell_pick(Row row, int32_t value, Column column);
