#include "io/eight_bit.hpp"

#include "io/cp437.hpp"

namespace {

// clang-format off
// 0xB0 to 0xDF, the lines and blocks, in the DEC set: double lines as single ones, every
// shade and block as the set's checkerboard.
constexpr char LINE_GLYPHS[] = "aaaxuuukkuxkjjjk"
                               "mvwtqnttmlvwtqnv"
                               "vwwmmllnnjlaaaaa";
static_assert(sizeof LINE_GLYPHS == 49);

// 0x80 to 0xFF: the nearest ASCII character (the letter without its accent, the Greek
// letter's Latin one); the lines and blocks are never looked up here.
constexpr char NEAREST_ASCII[] = "CueaaaaceeeiiiAA"
                                 "EaAooouuyOUcLYPf"
                                 "aiounNao?--24!<>"
                                 "################"
                                 "################"
                                 "################"
                                 "asGpSsutFOOd8fen"
                                 "=+><()/~o..vn2# ";
static_assert(sizeof NEAREST_ASCII == 129);
// clang-format on

struct Symbol {
    unsigned char cp437;
    char line_drawing;
};
// Symbols of the DEC set, where the locale's set lacks them.
constexpr Symbol LINE_SYMBOLS[] = {{0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xE3, '{'},
                                   {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'}, {0x9C, '}'}};

// What the DEC set's bytes show, from 0x5F.
struct Shown {
    char line_drawing;
    unsigned char cp437;
};
constexpr Shown LINE_SHOWN[] = {{'`', 0x04}, {'a', 0xB1}, {'f', 0xF8}, {'g', 0xF1}, {'j', 0xD9},
                                {'k', 0xBF}, {'l', 0xDA}, {'m', 0xC0}, {'n', 0xC5}, {'q', 0xC4},
                                {'t', 0xC3}, {'u', 0xB4}, {'v', 0xC1}, {'w', 0xC2}, {'x', 0xB3},
                                {'y', 0xF3}, {'z', 0xF2}, {'{', 0xE3}, {'}', 0x9C}, {'~', 0xF9}};

// The code point is a character of the set (and not a control).
bool in_set(uint32_t code, EightBitSet set) {
    if (code < 0xA0 || code > 0xFF || (set != EightBitSet::LATIN_1 && set != EightBitSet::LATIN_9)) {
        return false;
    }
    // Where ISO 8859-15 differs from ISO 8859-1.
    const bool replaced =
        code == 0xA4 || code == 0xA6 || code == 0xA8 || code == 0xB4 || code == 0xB8 || (code >= 0xBC && code <= 0xBE);
    return set == EightBitSet::LATIN_1 || !replaced;
}

}  // namespace

EightBitGlyph cp437_eight_bit(unsigned char byte, EightBitSet set) {
    if (byte < 0x20 || byte == 0x7F) {
        // The stand-in that a code page 437 terminal draws: ASCII, or a glyph of the upper half.
        const unsigned char stand_in = cp437_drawable(byte);
        return stand_in < 0x80 ? EightBitGlyph{stand_in, false} : cp437_eight_bit(stand_in, set);
    }
    if (byte < 0x80) {
        return {byte, false};
    }
    if (byte >= 0xB0 && byte <= 0xDF) {
        return {static_cast<unsigned char>(LINE_GLYPHS[byte - 0xB0]), true};
    }
    const uint32_t code = CP437_GLYPHS[byte];
    if (in_set(code, set)) {
        return {static_cast<unsigned char>(code), false};
    }
    for (const Symbol& symbol : LINE_SYMBOLS) {
        if (symbol.cp437 == byte) {
            return {static_cast<unsigned char>(symbol.line_drawing), true};
        }
    }
    return {static_cast<unsigned char>(NEAREST_ASCII[byte - 0x80]), false};
}

unsigned char cp437_from_line_drawing(unsigned char byte) {
    for (const Shown& shown : LINE_SHOWN) {
        if (static_cast<unsigned char>(shown.line_drawing) == byte) {
            return shown.cp437;
        }
    }
    return byte >= 0x20 && byte < 0x5F ? byte : '?';
}

unsigned char cp437_from_eight_bit(unsigned char byte, EightBitSet set) {
    if (byte < 0x80) {
        return byte;
    }
    return in_set(byte, set) ? cp437_from_code_point(byte) : '?';
}

void eight_bit_to_cp437(char* line, int32_t length, EightBitSet set) {
    for (int32_t k = 0; k < length; ++k) {
        line[k] = static_cast<char>(cp437_from_eight_bit(static_cast<unsigned char>(line[k]), set));
    }
}
