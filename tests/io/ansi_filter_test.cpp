// The filter alone, bytes in and bytes out, with no console behind it.
#include <gtest/gtest.h>

#include <string>

#include "io/ansi_filter.hpp"

namespace {

std::string filtered(const std::string& in, ConsoleMode mode = ConsoleMode::UTF8) {
    AnsiFilter filter;
    filter.mode = mode;
    std::string out;
    char bytes[FILTER_OUTPUT_LIMIT];
    for (const char c : in) {
        out.append(bytes, static_cast<size_t>(filter_byte(filter, static_cast<unsigned char>(c), bytes)));
    }
    return out;
}

TEST(AnsiFilter, BytesInBytesOut) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"text and line controls", "ab\r\n\t\b\a", "ab\r\n\t\b\a"},
        {"code page 437 as UTF-8", "\x03\xCD\x81", "♥═ü"},
        {"zero byte and control glyphs", std::string("\0\x01\x7F", 3), " ☺⌂"},
        {"cursor and renditions pass", "\x1b[22;3H\x1b[1;31m\x1b[K\x1b[2A", "\x1b[22;3H\x1b[1;31m\x1b[K\x1b[2A"},
        {"erase also homes", "\x1b[2J", "\x1b[2J\x1b[H"},
        {"mode changes clear", "\x1b[=1hx\x1b[=3h", "\x1b[2J\x1b[Hx\x1b[2J\x1b[H"},
        {"save and restore as DEC", "\x1b[s\x1b[u", "\x1b" "7\x1b" "8"},
        {"unknown rendition shown", "\x1b[38m", "←[38m"},
        {"unknown final shown", "\x1b[5n", "←[5n"},
        {"lone escape shown", "\x1b" "c", "←c"},
        {"overlong sequence shown", "\x1b[" + std::string(30, '1') + "H",
         "←[" + std::string(30, '1') + "H"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.in), c.out) << c.what;
    }
}

TEST(AnsiFilter, CodePage437AndRawModes) {
    EXPECT_EQ(filtered("\x03\xCD\x1b[0m", ConsoleMode::CP437), "\x03\xCD\x1b[0m");
    EXPECT_EQ(filtered(std::string("\0", 1), ConsoleMode::CP437), " ");
    EXPECT_EQ(filtered(std::string("\x1b[5n\0", 6), ConsoleMode::RAW), std::string("\x1b[5n\0", 6));
}

}  // namespace
