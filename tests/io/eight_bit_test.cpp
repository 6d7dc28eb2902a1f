// Code page 437 for a terminal of an 8-bit set: what each byte becomes in each set, that
// no control ever goes out, that what a terminal shows reads back to a byte that goes out
// the same (the screen model's repaint), and the filter's switches of G0.
#include <gtest/gtest.h>

#include <string>

#include "io/ansi_filter.hpp"
#include "io/eight_bit.hpp"

namespace {

constexpr EightBitSet SETS[] = {EightBitSet::ASCII, EightBitSet::LATIN_1, EightBitSet::LATIN_9};

TEST(EightBit, NoByteGoesOutAsAControl) {
    for (const EightBitSet set : SETS) {
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(byte);
            const EightBitGlyph glyph = cp437_eight_bit(static_cast<unsigned char>(byte), set);
            EXPECT_GE(glyph.byte, 0x20);
            EXPECT_NE(glyph.byte, 0x7F);
            EXPECT_FALSE(glyph.byte >= 0x80 && glyph.byte <= 0x9F);
            if (glyph.line_drawing) {
                EXPECT_TRUE(glyph.byte >= 0x5F && glyph.byte <= 0x7E);
            }
            if (set == EightBitSet::ASCII) {
                EXPECT_LT(glyph.byte, 0x80);
            }
        }
    }
}

// What the terminal shows reads back (as the screen model reads it) to a byte that goes
// out as the same character: a repaint draws what the first drawing drew.
TEST(EightBit, WhatIsShownReadsBackToTheSameCharacter) {
    for (const EightBitSet set : SETS) {
        for (int byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(byte);
            const EightBitGlyph glyph = cp437_eight_bit(static_cast<unsigned char>(byte), set);
            const unsigned char read =
                glyph.line_drawing ? cp437_from_line_drawing(glyph.byte) : cp437_from_eight_bit(glyph.byte, set);
            const EightBitGlyph again = cp437_eight_bit(read, set);
            EXPECT_EQ(again.byte, glyph.byte);
            EXPECT_EQ(again.line_drawing, glyph.line_drawing);
        }
    }
}

TEST(EightBit, EachKindOfGlyphGetsItsNearest) {
    struct Case {
        const char* what;
        unsigned char byte;
        EightBitSet set;
        unsigned char out;
        bool line_drawing;
    } cases[] = {
        {"ASCII", 'A', EightBitSet::ASCII, 'A', false},
        {"single line", 0xC4, EightBitSet::ASCII, 'q', true},
        {"double line as single", 0xCD, EightBitSet::LATIN_1, 'q', true},
        {"double corner", 0xC9, EightBitSet::ASCII, 'l', true},
        {"vertical", 0xBA, EightBitSet::ASCII, 'x', true},
        {"block as checkerboard", 0xDB, EightBitSet::ASCII, 'a', true},
        {"accented letter in Latin-1", 0x82, EightBitSet::LATIN_1, 0xE9, false},
        {"accented letter in ASCII", 0x82, EightBitSet::ASCII, 'e', false},
        {"half in Latin-1", 0xAB, EightBitSet::LATIN_1, 0xBD, false},
        {"half where ISO 8859-15 has oe", 0xAB, EightBitSet::LATIN_9, '2', false},
        {"plus-minus in Latin-1", 0xF1, EightBitSet::LATIN_1, 0xB1, false},
        {"plus-minus in the line-drawing set", 0xF1, EightBitSet::ASCII, 'g', true},
        {"heart as a code page 437 terminal shows it", 0x03, EightBitSet::ASCII, 'v', false},
        {"smiling face's stand-in, a square", 0x02, EightBitSet::ASCII, '#', false},
        {"zero byte", 0x00, EightBitSet::ASCII, ' ', false},
        {"Greek letter", 0xE0, EightBitSet::LATIN_1, 'a', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EightBitGlyph glyph = cp437_eight_bit(c.byte, c.set);
        EXPECT_EQ(glyph.byte, c.out);
        EXPECT_EQ(glyph.line_drawing, c.line_drawing);
    }
}

TEST(EightBit, TypedBytesOfTheSetBecomeCodePage437) {
    std::string latin1 = "a\xE9\x85\xFF";
    eight_bit_to_cp437(latin1.data(), static_cast<int32_t>(latin1.size()), EightBitSet::LATIN_1);
    EXPECT_EQ(latin1, "a\x82?\x98");
    std::string ascii = "a\xE9";
    eight_bit_to_cp437(ascii.data(), static_cast<int32_t>(ascii.size()), EightBitSet::ASCII);
    EXPECT_EQ(ascii, "a?");
}

std::string filtered(const std::string& in, AnsiFilter& filter) {
    std::string out;
    char bytes[FILTER_OUTPUT_LIMIT];
    for (const char c : in) {
        out.append(bytes, static_cast<size_t>(filter_byte(filter, static_cast<unsigned char>(c), bytes)));
    }
    return out;
}

// G0 takes the line-drawing set before a line and ASCII before any other text; controls
// and escape sequences leave it as it is.
TEST(EightBit, FilterSwitchesG0OnlyWhereTheTextNeedsIt) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
        bool line_drawing_after;
    } cases[] = {
        {"a rule", "\xCD\xCD\xCD", "\x1b(0qqq", true},
        {"text around a rule",
         "a\xCD\xCD"
         "b",
         "a\x1b(0qq\x1b(Bb", false},
        {"a line end keeps the set", "\xBA\r\n\xBA", "\x1b(0x\r\nx", true},
        {"a sequence keeps the set", "\xC4\x1b[1;31m\xC4", "\x1b(0q\x1b[1;31mq", true},
        {"Latin-1 letter after a line", "\xC4\x82", "\x1b(0q\x1b(B\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnsiFilter filter;
        filter.mode = ConsoleMode::EIGHT_BIT;
        filter.eight_bit_set = EightBitSet::LATIN_1;
        EXPECT_EQ(filtered(c.in, filter), c.out);
        EXPECT_EQ(filter.line_drawing, c.line_drawing_after);
    }
}

}  // namespace
