// Typed UTF-8 into code page 437: decoded strictly, so that no byte sequence but a
// character's one form can stand for it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "io/cp437.hpp"

namespace {

std::string decoded(std::string line) {
    const int32_t length = utf8_to_cp437(line.data(), static_cast<int32_t>(line.size()));
    return line.substr(0, static_cast<size_t>(length));
}

TEST(TypedUtf8, OneCharacterOneByteAndEveryIllFormedPartAQuestionMark) {
    struct Case {
        const char* what;
        std::string typed;
        std::string cp437;
    } cases[] = {
        {"plain letters", "ab", "ab"},
        {"two-byte form", "M\xc3\xbcller", "M\x81ller"},
        {"three-byte form", "\xe2\x95\x90", "\xcd"},
        {"not in the code page", "\xc5\xa0", "?"},
        {"four-byte form, not in the code page", "\xf0\x9f\x98\x80", "?"},
        {"a C1 control", "\xc2\x9b", "?"},
        {"overlong a (the menu's item)", "\xc1\xa1", "??"},
        {"overlong i (quit at the move prompt)", "\xc1\xa9", "??"},
        {"overlong zero byte", "\xc0\x80", "??"},
        {"overlong three-byte slash", "\xe0\x80\xaf", "???"},
        {"overlong four-byte slash", "\xf0\x80\x80\xaf", "????"},
        {"surrogate", "\xed\xa0\x80", "???"},
        {"past the last code point", "\xf4\x90\x80\x80", "????"},
        {"bytes that never occur", "\xf5\xff\xfe", "???"},
        {"lone continuation",
         "a\x80"
         "b",
         "a?b"},
        {"sequence cut by a letter",
         "\xe2\x95"
         "a",
         "?a"},
        {"sequence cut by the line end", "a\xe2", "a?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decoded(c.typed), c.cp437);
        // A pause counts characters the same way.
        EXPECT_EQ(utf8_character_count(c.typed.data(), static_cast<int32_t>(c.typed.size())),
                  static_cast<int32_t>(c.cp437.size()));
    }
}

// The glyph table against an independent list of code page 437, both ways: every byte
// shows the listed character, and every listed character is typed as its byte.
TEST(Cp437, GlyphTableMatchesTheIndependentList) {
    std::ifstream list(DUKALO_SOURCE_DIR "/tests/io/cp437.tsv");
    ASSERT_TRUE(list.is_open());
    std::map<int, uint32_t> listed;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string byte;
        std::string code;
        std::string glyph;
        fields >> byte >> code;
        std::getline(fields, glyph);
        glyph = glyph.substr(1);
        ASSERT_EQ(code.substr(0, 2), "U+") << line;
        const int b = std::stoi(byte, nullptr, 16);
        const auto c = static_cast<uint32_t>(std::stoul(code.substr(2), nullptr, 16));
        EXPECT_TRUE(listed.emplace(b, c).second) << "listed twice: " << line;
        // The list's own glyph column is the code point's UTF-8 form.
        char utf8[4];
        EXPECT_EQ(glyph, std::string(utf8, static_cast<size_t>(encode_utf8(c, utf8)))) << line;
    }
    ASSERT_EQ(listed.size(), 256U);
    for (const auto& [byte, code] : listed) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        EXPECT_EQ(CP437_GLYPHS[byte], code);
        // Typed back: the character becomes its byte (a blank for the zero byte's blank cell).
        char utf8[4];
        std::string typed(utf8, static_cast<size_t>(encode_utf8(code, utf8)));
        const std::string back = decoded(typed);
        const int expected = byte == 0 ? ' ' : byte;
        EXPECT_EQ(back, std::string(1, static_cast<char>(expected)));
    }
}

// A typed name holds no byte that ends a record, marks a file's end or drives the
// console; every glyph that is harmless keeps its byte.
TEST(Cp437, ControlBytesOfATypedTextBecomeQuestionMarks) {
    const std::string masked_bytes("\x00\x07\x08\x09\x0a\x0d\x1a\x1b", 8);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE("byte " + std::to_string(byte));
        const bool masked = masked_bytes.find(static_cast<char>(byte)) != std::string::npos;
        char text[3] = {'a', static_cast<char>(byte), 'b'};
        mask_control_bytes(text, 3);
        EXPECT_EQ(std::string(text, 3), std::string("a") + (masked ? '?' : static_cast<char>(byte)) + "b");
    }
    // The glyphs a player types for them: the inverse circle (LF), the note (CR), the
    // arrows (0x1A, ESC); the house (0x7F) is a glyph like the heart.
    std::string typed = "\xe2\x97\x99\xe2\x99\xaa\xe2\x86\x92\xe2\x86\x90[2J\xe2\x8c\x82\xe2\x99\xa5";
    int32_t length = utf8_to_cp437(typed.data(), static_cast<int32_t>(typed.size()));
    mask_control_bytes(typed.data(), length);
    EXPECT_EQ(typed.substr(0, static_cast<size_t>(length)), "????[2J\x7f\x03");
}

}  // namespace
