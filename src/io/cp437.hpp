#pragma once
// Code page 437, the PC's character set, and its meeting with UTF-8.
#include <cstdint>

// The character each byte shows on the PC screen, as a Unicode code point.
extern const uint16_t CP437_GLYPHS[256];

// What a terminal whose own character set is code page 437 gets for a byte: the byte
// itself where it draws it, else a character it draws in its place. It takes the bytes
// below 0x20 and 127 for C0 controls: those go out as the nearest drawable character
// (a blank for 0); and 0x80 to 0x9F for C1 controls (0x9B starts a control sequence):
// those go out as the letter of each glyph without its accent, the letter of each symbol.
unsigned char cp437_drawable(unsigned char byte);

// The code page 437 byte that shows as the code point (the ASCII range as itself); "?"
// for one the code page lacks.
unsigned char cp437_from_code_point(uint32_t code);

// A code point below 0x10000 as UTF-8: writes one to three bytes, returns how many.
int32_t encode_utf8(uint32_t code, char* out);
// How a UTF-8 decoder takes what is not the one well-formed form of a character.
enum class Utf8Policy : uint8_t {
    WELL_FORMED,  // only the one well-formed form: no overlong form, surrogate or past U+10FFFF (typed lines)
    LENIENT,      // any lead of its length goes, as terminals read (what a terminal was sent)
};

// A UTF-8 decoder fed one byte at a time.
struct Utf8Decoder {
    uint32_t code = 0;
    // Continuation bytes still wanted, and the bounds of the next one.
    int32_t remaining = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
};

enum class Utf8Step : uint8_t {
    PENDING,    // the byte is taken, more are wanted
    CHARACTER,  // the byte ends a character, the decoder's code
    BROKEN,     // what came before the byte is ill-formed (one "?"); the byte is not taken
    INVALID,    // the byte alone is ill-formed (one "?")
};

Utf8Step utf8_step(Utf8Decoder& decoder, unsigned char byte, Utf8Policy policy);

// Typed UTF-8 becomes code page 437 in place, one byte a character; a character the
// code page lacks, or a broken sequence, becomes "?". Returns the new length.
int32_t utf8_to_cp437(char* line, int32_t length);
// Characters, not bytes, in UTF-8 text.
int32_t utf8_character_count(const char* text, int32_t length);

// Each byte of a typed text that drives a record file or the console whatever glyph the
// PC shows for it becomes "?", as a character the code page lacks does: NUL, the
// controls the console obeys (BEL, BS, TAB, LF, CR, ESC) and the record files'
// end-of-file mark 0x1A. The house 0x7F stays: the filter draws it, the files keep it.
void mask_control_bytes(char* text, int32_t length);
