#pragma once
// Whether the terminal decodes UTF-8, asked where the locale does not say so.
#include "io/console_files.hpp"
#include "io/eight_bit.hpp"

// The 8-bit set that the terminal shows: where the locale's character set is neither
// UTF-8 nor code page 437 (C, POSIX, Latin-1 and the like) and TERM names a terminal,
// a UTF-8 character is written at the start of the line and the cursor's position asked
// (ESC [ 6 n): a terminal that moved two columns read two 8-bit characters, and gets the
// locale's set (ASCII for one not known here). NONE where the terminal moved one column
// (it decodes UTF-8), gave no answer within a moment, or was not asked. The line is
// erased again. Call after setlocale, with the terminal's modes saved.
EightBitSet terminal_eight_bit_set(ConsoleFiles files);
