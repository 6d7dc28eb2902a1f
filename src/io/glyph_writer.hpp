#pragma once
// A code page 437 character as the terminal draws it, written one way for the filter's
// output and the repaint alike.
#include <cstdint>

#include "io/eight_bit.hpp"

// Only declared: the console's header, which brings this one, follows <windows.h> in
// the Windows tests, whose global "byte" the buffer's functions would shadow.
struct AppendBuffer;

enum class ConsoleMode : uint8_t {
    UTF8,   // code page 437 shown as UTF-8, escape sequences kept to what the PC driver knows
    CP437,  // the locale is code page 437 itself: the characters go out unchanged
    // an 8-bit terminal (not UTF-8): the lines in the DEC line-drawing set, the rest in
    // the locale's set (io/eight_bit.hpp), never a C1 control
    EIGHT_BIT,
    RAW,  // every byte unchanged, both ways (for byte-exact tests)
};

// What the terminal draws in: the mode, the locale's set (in EIGHT_BIT), and whether G0
// holds the line-drawing set now.
struct GlyphTarget {
    ConsoleMode mode;
    EightBitSet eight_bit_set;
    bool& line_drawing;
};

// G0 switched to the line-drawing set or back, where it holds the other.
void write_line_drawing(AppendBuffer& out, bool& line_drawing, bool on);

// The character's glyph: ASCII as itself (G0 back to ASCII), the rest in UTF-8, as the
// stand-in a code page 437 terminal draws, in the locale's or the line-drawing set, or
// (RAW) as the byte.
void write_glyph(AppendBuffer& out, GlyphTarget target, unsigned char character);
