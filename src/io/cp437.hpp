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

// The bytes that drive a record file or the console whatever glyph the PC shows for
// them: NUL, the controls the console obeys (BEL, BS, TAB, LF, CR, ESC), the record
// files' end-of-file mark 0x1A, and DEL, which a terminal drops without a cell.
bool is_control_byte(unsigned char byte);
// Each such byte of a typed text becomes "?", as a character the code page lacks does.
void mask_control_bytes(char* text, int32_t length);
