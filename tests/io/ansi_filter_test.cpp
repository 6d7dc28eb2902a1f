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
        {"save and restore as DEC", "\x1b[s\x1b[u",
         "\x1b"
         "7\x1b"
         "8"},
        {"unknown rendition shown", "\x1b[38m", "←[38m"},
        {"unknown final shown", "\x1b[5n", "←[5n"},
        {"lone escape shown",
         "\x1b"
         "c",
         "←c"},
        {"overlong sequence shown", "\x1b[" + std::string(30, '1') + "H", "←[" + std::string(30, '1') + "H"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.in), c.out) << c.what;
    }
}

TEST(AnsiFilter, EachFinalTakesOnlyTheParametersThePcDriverKnew) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"\x1b[2J", "\x1b[2J\x1b[H"}, {"\x1b[J", "←[J"},           {"\x1b[0J", "←[0J"},     {"\x1b[1J", "←[1J"},
        {"\x1b[3J", "←[3J"},  // the scroll-back would go
        {"\x1b[K", "\x1b[K"},         {"\x1b[0K", "←[0K"},         {"\x1b[2K", "←[2K"},     {"\x1b[5;9H", "\x1b[5;9H"},
        {"\x1b[H", "\x1b[H"},         {"\x1b[1;2;3H", "←[1;2;3H"}, {"\x1b[3A", "\x1b[3A"},  {"\x1b[3;4A", "←[3;4A"},
        {"\x1b[=7l", "\x1b[?7l"},     {"\x1b[?7h", "\x1b[?7h"},    {"\x1b[?25l", "←[?25l"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.in), c.out) << c.in + 1;
    }
}

TEST(AnsiFilter, KeepsWhetherLineWrapIsOff) {
    AnsiFilter filter;
    char out[FILTER_OUTPUT_LIMIT];
    const auto feed = [&](const std::string& bytes) {
        for (const char c : bytes) {
            filter_byte(filter, static_cast<unsigned char>(c), out);
        }
    };
    feed("\x1b[=7l");
    EXPECT_TRUE(filter.wrap_off);
    feed("\x1b[7h");
    EXPECT_FALSE(filter.wrap_off);
    feed("\x1b[?7l\x1b[2J");
    EXPECT_TRUE(filter.wrap_off);
}

TEST(AnsiFilter, CodePage437ModeSendsNoByteATerminalWouldObey) {
    // 0x80 to 0x9F are C1 controls to a terminal (0x9B starts a sequence), SO switches
    // its character set, and the ESC of a shown sequence would have it obeyed.
    std::string every_byte;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != 27) {
            every_byte += static_cast<char>(byte);
        }
    }
    const std::string out = filtered(every_byte + "\x1b[6n", ConsoleMode::CP437);
    for (const char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE((byte >= 0x80 && byte <= 0x9F) || byte == 14 || byte == 27) << int(byte);
    }
    EXPECT_EQ(filtered("M\x81ller \x9b\x9d\x80", ConsoleMode::CP437), "Muller cYC");
    EXPECT_EQ(filtered("\x1b[6n\x0e", ConsoleMode::CP437), "?[6n?");
    // The rest of the code page goes out as itself.
    EXPECT_EQ(filtered("\x02\x03\xb3\xc4\xcd\xe1", ConsoleMode::CP437), "\x02\x03\xb3\xc4\xcd\xe1");
}

TEST(AnsiFilter, CodePage437AndRawModes) {
    EXPECT_EQ(filtered("\x03\xCD\x1b[0m", ConsoleMode::CP437), "\x03\xCD\x1b[0m");
    EXPECT_EQ(filtered(std::string("\0", 1), ConsoleMode::CP437), " ");
    EXPECT_EQ(filtered(std::string("\x1b[5n\0", 6), ConsoleMode::RAW), std::string("\x1b[5n\0", 6));
}

}  // namespace
