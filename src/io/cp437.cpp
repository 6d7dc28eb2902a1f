#include "io/cp437.hpp"

// Code page 437 as the PC console shows it, the control bytes and 127 as their glyphs.
// Byte 0 shows as a blank cell. Eight glyphs a line, kept by hand.
// clang-format off
const uint16_t CP437_GLYPHS[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

namespace {

// Blank ☺ ☻ ♥ ♦ ♣ ♠ •, ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼, ► ◄ ↕ ‼ ¶ § ▬ ↨, ↑ ↓ → ← ∟ ↔ ▲ ▼, as o ■ v + & ^ ∙,
// █ o (◙) δ ± (♪) d *, > < | ! P S ▄ |, ^ v > < └ - ^ v. Line feed and carriage return
// never get here.
// clang-format off
constexpr unsigned char C0_STAND_INS[32] = {
    ' ', 'o', 0xFE, 'v', '+', '&', '^', 0xF9,
    0xDB, 'o', '?', 0xEB, 0xF1, '?', 'd', '*',
    '>', '<', '|', '!', 'P', 'S', 0xDC, '|',
    '^', 'v', '>', '<', 0xC0, '-', '^', 'v',
};
// clang-format on
// ⌂
constexpr unsigned char DELETE_STAND_IN = '^';

// Ç ü é â ä à å ç ê ë è ï î ì Ä Å, É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
constexpr char C1_STAND_INS[32] = {'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
                                   'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f'};

}  // namespace

unsigned char cp437_drawable(unsigned char byte) {
    if (byte < 0x20) {
        return C0_STAND_INS[byte];
    }
    if (byte == 0x7F) {
        return DELETE_STAND_IN;
    }
    if (byte >= 0x80 && byte <= 0x9F) {
        return static_cast<unsigned char>(C1_STAND_INS[byte - 0x80]);
    }
    return byte;
}

int32_t encode_utf8(uint32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

namespace {

// The character at k: true with its code point when the bytes there are its one
// well-formed form; taken is how many bytes it spans. An ill-formed part takes only the
// longest part that could still have begun a character (each part one "?").
bool next_character(const char* text, int32_t length, int32_t k, uint32_t& code, int32_t& taken) {
    Utf8Decoder decoder;
    for (int32_t at = k; at < length; ++at) {
        switch (utf8_step(decoder, static_cast<unsigned char>(text[at]), Utf8Policy::WELL_FORMED)) {
        case Utf8Step::PENDING:
            break;
        case Utf8Step::CHARACTER:
            code = decoder.code;
            taken = at - k + 1;
            return true;
        case Utf8Step::BROKEN:
            taken = at - k;
            return false;
        case Utf8Step::INVALID:
            taken = 1;
            return false;
        }
    }
    taken = length - k;
    return false;
}

}  // namespace

Utf8Step utf8_step(Utf8Decoder& decoder, unsigned char byte, Utf8Policy policy) {
    if (decoder.remaining > 0) {
        if (byte < decoder.low || byte > decoder.high) {
            decoder.remaining = 0;
            return Utf8Step::BROKEN;
        }
        decoder.code = (decoder.code << 6) | (byte & 0x3Fu);
        decoder.low = 0x80;
        decoder.high = 0xBF;
        return --decoder.remaining == 0 ? Utf8Step::CHARACTER : Utf8Step::PENDING;
    }
    decoder.low = 0x80;
    decoder.high = 0xBF;
    if (byte < 0x80) {
        decoder.code = byte;
        return Utf8Step::CHARACTER;
    }
    const bool strict = policy == Utf8Policy::WELL_FORMED;
    if (byte >= (strict ? 0xC2 : 0xC0) && byte <= 0xDF) {
        decoder.code = byte & 0x1Fu;
        decoder.remaining = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        decoder.code = byte & 0x0Fu;
        decoder.remaining = 2;
        // Strict: no overlong form, no surrogate.
        if (strict) {
            decoder.low = byte == 0xE0 ? 0xA0 : 0x80;
            decoder.high = byte == 0xED ? 0x9F : 0xBF;
        }
    } else if (byte >= 0xF0 && byte <= (strict ? 0xF4 : 0xF7)) {
        decoder.code = byte & 0x07u;
        decoder.remaining = 3;
        // Strict: no overlong form, nothing past U+10FFFF.
        if (strict) {
            decoder.low = byte == 0xF0 ? 0x90 : 0x80;
            decoder.high = byte == 0xF4 ? 0x8F : 0xBF;
        }
    } else {
        return Utf8Step::INVALID;
    }
    return Utf8Step::PENDING;
}

unsigned char cp437_from_code_point(uint32_t code) {
    if (code >= 32 && code < 127) {
        return static_cast<unsigned char>(code);
    }
    for (int32_t byte = 1; byte < 256; ++byte) {
        if (CP437_GLYPHS[byte] == code) {
            return static_cast<unsigned char>(byte);
        }
    }
    return '?';
}

int32_t utf8_to_cp437(char* line, int32_t length) {
    int32_t out = 0;
    int32_t k = 0;
    while (k < length) {
        uint32_t code = 0;
        int32_t taken = 0;
        const bool well_formed = next_character(line, length, k, code, taken);
        if (!well_formed) {
            line[out++] = '?';
        } else if (code < 0x80) {
            // Typed bytes of the ASCII range go on as they are, controls included.
            line[out++] = static_cast<char>(code);
        } else {
            line[out++] = static_cast<char>(cp437_from_code_point(code));
        }
        k += taken;
    }
    return out;
}

int32_t utf8_character_count(const char* text, int32_t length) {
    int32_t count = 0;
    int32_t k = 0;
    while (k < length) {
        uint32_t code = 0;
        int32_t taken = 0;
        (void)next_character(text, length, k, code, taken);
        k += taken;
        ++count;
    }
    return count;
}

namespace {

bool is_control_byte(unsigned char byte) {
    return byte == 0 || byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 0x1A || byte == 0x1B;
}

}  // namespace

void mask_control_bytes(char* text, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (is_control_byte(static_cast<unsigned char>(text[k]))) {
            text[k] = '?';
        }
    }
}
