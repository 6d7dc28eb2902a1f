// Typed UTF-8 into code page 437: decoded strictly, so that no byte sequence but a
// character's one form can stand for it.
#include <gtest/gtest.h>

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

}  // namespace
