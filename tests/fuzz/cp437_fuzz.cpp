// Code page 437 and UTF-8. Typed UTF-8 becomes one byte a character and never grows;
// the glyph of a byte, encoded and typed back, is that byte again; decoding what an
// encoding of a decoded line gives changes nothing more.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "io/cp437.hpp"

namespace {

// The bytes whose glyph no other byte shares: only they can come back from their glyph.
bool glyph_unique(unsigned char byte) {
    for (int other = 0; other < 256; ++other) {
        if (other != byte && CP437_GLYPHS[other] == CP437_GLYPHS[byte]) {
            return false;
        }
    }
    return true;
}

std::string decoded(std::string bytes) {
    std::vector<char> line(bytes.begin(), bytes.end());
    const int32_t length = utf8_to_cp437(line.data(), static_cast<int32_t>(line.size()));
    FUZZ_CHECK(length >= 0 && length <= static_cast<int32_t>(bytes.size()));
    return std::string(line.data(), static_cast<size_t>(length));
}

// Each byte as typed: ASCII as itself, the others as the UTF-8 of their glyph.
std::string encoded(const std::string& cp437) {
    std::string out;
    for (const char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
            continue;
        }
        std::vector<char> room(3);
        const int32_t length = encode_utf8(CP437_GLYPHS[byte], room.data());
        FUZZ_CHECK(length >= 1 && length <= 3);
        out.append(room.data(), static_cast<size_t>(length));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes typed: one code page 437 byte a character.
    const std::string line = decoded(bytes);
    FUZZ_CHECK(static_cast<int32_t>(line.size()) ==
               utf8_character_count(bytes.data(), static_cast<int32_t>(bytes.size())));
    const std::string again = decoded(encoded(line));
    FUZZ_CHECK(again.size() == line.size());
    for (size_t k = 0; k < line.size(); ++k) {
        FUZZ_CHECK(CP437_GLYPHS[static_cast<unsigned char>(again[k])] ==
                   CP437_GLYPHS[static_cast<unsigned char>(line[k])]);
    }

    // The input read as code page 437 text: typed back as its glyphs it is the same text.
    const std::string typed = encoded(bytes);
    const std::string back = decoded(typed);
    FUZZ_CHECK(back.size() == bytes.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte < 0x80 || glyph_unique(byte)) {
            FUZZ_CHECK(back[k] == bytes[k]);
        } else {
            FUZZ_CHECK(CP437_GLYPHS[static_cast<unsigned char>(back[k])] == CP437_GLYPHS[byte]);
        }
    }

    // Any code point below 0x10000: one to three bytes of well-formed UTF-8.
    const uint32_t code = size >= 2 ? static_cast<uint32_t>(data[0]) << 8 | data[1] : 0;
    // Surrogates are no characters.
    if (size >= 2 && (code < 0xD800 || code > 0xDFFF)) {
        std::vector<char> room(3);
        const int32_t length = encode_utf8(code, room.data());
        FUZZ_CHECK(length == (code < 0x80 ? 1 : code < 0x800 ? 2 : 3));
        uint32_t decoded_code = length == 1   ? static_cast<unsigned char>(room[0])
                                : length == 2 ? static_cast<unsigned char>(room[0]) & 0x1Fu
                                              : static_cast<unsigned char>(room[0]) & 0x0Fu;
        for (int32_t k = 1; k < length; ++k) {
            FUZZ_CHECK((static_cast<unsigned char>(room[static_cast<size_t>(k)]) & 0xC0) == 0x80);
            decoded_code = decoded_code << 6 | (static_cast<unsigned char>(room[static_cast<size_t>(k)]) & 0x3Fu);
        }
        FUZZ_CHECK(decoded_code == code);
        FUZZ_CHECK(utf8_character_count(room.data(), length) == 1);
    }
    return 0;
}
