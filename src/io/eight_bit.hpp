#pragma once
// Code page 437 on a terminal of an 8-bit character set (a C, POSIX or Latin-1 locale in
// xterm and the like): 0x80 to 0x9F are C1 controls there, so UTF-8 cannot be sent. The
// line and block glyphs go out in the DEC line-drawing set, which every VT terminal
// draws whatever its encoding; the rest as the nearest character of the locale's set.
#include <cstdint>

// The 8-bit set that the terminal shows, after the locale.
enum class EightBitSet : uint8_t {
    NONE,     // the terminal is not an 8-bit one (UTF-8 or code page 437)
    ASCII,    // C, POSIX and any set not known here
    LATIN_1,  // ISO 8859-1
    LATIN_9,  // ISO 8859-15: Latin-1 but for a few symbols (the halves and quarters among them)
};

// What the terminal gets for a code page 437 byte: a byte of the DEC line-drawing set
// (0x5F to 0x7E, drawn while that set is in G0) or of the locale's set. Never a control:
// nothing below 0x20, nor 127, nor 0x80 to 0x9F.
struct EightBitGlyph {
    unsigned char byte;
    bool line_drawing;
};
EightBitGlyph cp437_eight_bit(unsigned char byte, EightBitSet set);

// The code page 437 byte of what a terminal shows for a byte of the line-drawing set,
// and for a byte of the locale's set; "?" for what code page 437 lacks.
unsigned char cp437_from_line_drawing(unsigned char byte);
unsigned char cp437_from_eight_bit(unsigned char byte, EightBitSet set);

// Typed bytes of the locale's set become code page 437 in place ("?" for what it lacks).
void eight_bit_to_cp437(char* line, int32_t length, EightBitSet set);

// The sequences that put the line-drawing set, or ASCII, into G0.
inline constexpr char LINE_DRAWING_ON[] = "\x1b(0";
inline constexpr char LINE_DRAWING_OFF[] = "\x1b(B";
