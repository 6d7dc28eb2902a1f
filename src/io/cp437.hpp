#pragma once
// Code page 437, the PC's character set, and its meeting with UTF-8.
#include <cstdint>

// The character each byte shows on the PC screen, as a Unicode code point.
extern const uint16_t CP437_GLYPHS[256];

// Where the bytes 0x80 to 0x9F would reach a terminal as themselves, which would take
// them for C1 controls (0x9B starts a control sequence): the letter of each glyph
// without its accent, the letter of each symbol.
extern const char CP437_C1_STAND_INS[32];

// A code point below 0x10000 as UTF-8: writes one to three bytes, returns how many.
int32_t encode_utf8(uint32_t code, char* out);
// Typed UTF-8 becomes code page 437 in place, one byte a character; a character the
// code page lacks, or a broken sequence, becomes "?". Returns the new length.
int32_t utf8_to_cp437(char* line, int32_t length);
// Characters, not bytes, in UTF-8 text.
int32_t utf8_character_count(const char* text, int32_t length);
