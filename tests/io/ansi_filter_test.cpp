// The filter alone, bytes in and bytes out, with no console behind it.
#include <gtest/gtest.h>

#include <string>

#include "io/ansi_filter.hpp"

namespace {

// Runs one fresh filter over all of the input, so state carries from byte to byte but not from
// case to case. filter_byte returns how many characters it put in bytes, none while it holds back
// a sequence; appending by that length keeps zero bytes. Nothing is asked for after the last byte,
// so a case has to finish its sequences.
std::string filtered(const std::string& in, ConsoleMode mode = ConsoleMode::UTF8) {
    AnsiFilter filter;
    filter.mode = mode;
    std::string out;
    char bytes[FILTER_OUTPUT_LIMIT];
    // The cast matters where char is signed: 0xCD would otherwise arrive as a negative number.
    for (const char c : in) {
        out.append(bytes, static_cast<size_t>(filter_byte(filter, static_cast<unsigned char>(c), bytes)));
    }
    return out;
}

TEST(AnsiFilter, BytesInBytesOut) {
    struct Case {
        const char* what;
        // A std::string, because one case holds a zero byte and needs its length given. Elsewhere
        // a literal is split after \x1b where a hex digit follows: unsplit, "7" would become part
        // of the escape.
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

// A sequence is taken in the driver's exact form, not by what it would mean to a terminal: ESC[K
// passes while ESC[0K, the same erase by the standard, is shown as text. Two parameters are fine
// for H, three are not, and A takes one. Mode 7 goes out with "?", the form a terminal knows, even
// when it came with "=".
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
        // Skips the escape byte, so that a failure message prints as text and is not obeyed by the
        // terminal it appears on.
        EXPECT_EQ(filtered(c.in), c.out) << c.in + 1;
    }
}

// The console marks the rows double width again after each clear, which the filter says.
TEST(AnsiFilter, SaysWhenItClearedTheScreen) {
    // The number counts, not its spelling: 02 clears like 2. An empty second parameter or a "?"
    // makes it another sequence, and of the mode changes number 7, line wrap, clears nothing.
    const struct {
        std::string in;
        bool cleared;
    } cases[] = {
        {"\x1b[2J", true},   {"\x1b[02J", true},  {"\x1b[=1h", true},  {"\x1b[3l", true},  {"\x1b[J", false},
        {"\x1b[2;J", false}, {"\x1b[?2J", false}, {"\x1b[=7l", false}, {"\x1b[2K", false}, {"2J", false},
    };
    for (const auto& c : cases) {
        AnsiFilter filter;
        char bytes[FILTER_OUTPUT_LIMIT];
        // For the four bytes of ESC[2J the flag must be false at k = 0, 1 and 2 and true at 3.
        for (size_t k = 0; k < c.in.size(); ++k) {
            (void)filter_byte(filter, static_cast<unsigned char>(c.in[k]), bytes);
            // Said by the byte that completes the sequence, not before.
            EXPECT_EQ(filter.cleared, c.cleared && k + 1 == c.in.size()) << c.in << " at " << k;
        }
        EXPECT_EQ(filter.cleared, c.cleared) << c.in;
    }
}

TEST(AnsiFilter, KeepsWhetherLineWrapIsOff) {
    // One filter for all three feeds: each step starts from the state the last one left.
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
    // The clear after the mode change must not reset the flag: the terminal's wrap stays off
    // through an erase.
    feed("\x1b[?7l\x1b[2J");
    EXPECT_TRUE(filter.wrap_off);
}

TEST(AnsiFilter, CodePage437ModeSendsNoByteATerminalWouldObey) {
    // Below 0x20 and 127 are C0 controls to a terminal (a line feed for 0x0B and 0x0C,
    // SO and SI switch its character set, CAN and SUB cancel a sequence, ESC begins one),
    // 0x80 to 0x9F C1 controls (0x9B starts a sequence): only the records' line ends pass.
    std::string every_byte;
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256. Byte 27
    // is left out since it would begin a sequence and take the bytes after it along; the ESC[6n
    // added below brings it in as a refused sequence, whose escape has to be drawn.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != 27) {
            every_byte += static_cast<char>(byte);
        }
    }
    const std::string out = filtered(every_byte + "\x1b[6n", ConsoleMode::CP437);
    for (const char c : out) {
        const auto byte = static_cast<unsigned char>(c);
        // What may come out is 10, 13, 0x20 to 0x7E and 0xA0 to 0xFF.
        EXPECT_FALSE((byte < 0x20 && byte != 10 && byte != 13) || (byte >= 0x7F && byte <= 0x9F)) << int(byte);
    }
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"letters without accents", "M\x81ller \x9b\x9d\x80", "Muller cYC"},
        {"the title's heart, the table's face", "\x03\x02", "v\xFE"},
        {"glyphs a terminal moves the cursor for", "\x0b\x0c\x0f\x18\x1a", "\xEB\xF1*^>"},
        {"the PC's bell, backspace and tab are glyphs here", "\x07\x08\x09", "\xF9\xDBo"},
        {"a shown sequence's escape, shift out, delete", "\x1b[6n\x0e\x7f", "<[6nd^"},
        {"line ends pass", "a\r\nb", "a\r\nb"},
        {"the rest of the code page as itself", "\xb3\xc4\xcd\xe1\xa0\xff", "\xb3\xc4\xcd\xe1\xa0\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.in, ConsoleMode::CP437), c.out) << c.what;
    }
}

// The PC driver's reverse is black on light grey, its concealed the background held for
// the foreground; the terminal gets renditions that show those colours, the program's own
// where they already do.
TEST(AnsiFilter, RenditionsShowThePcColours) {
    struct Case {
        const char* what;
        // Several sequences in one input test what the filter remembers: the second highlight
        // sends nothing, because its colours are already set.
        std::string in;
        // In 7;46;34 the later colours replace those of the reverse, so the 7 is dropped: the
        // terminal would swap the two. Reverse after green becomes 47;30, as the terminal's own
        // would give a green background. Once a bare 7 has been sent, a following 34 goes out as
        // 0;47;34, the 0 ending the terminal's reverse.
        std::string out;
    } cases[] = {
        {"the highlight: blue on cyan", "\x1b[7;46;34m", "\x1b[46;34m"},
        {"the highlight again: shown already", "\x1b[7;46;34mA\x1b[7;46;34mB", "\x1b[46;34mAB"},
        {"after the yellow background", "\x1b[43m\x1b[7;46;34m", "\x1b[43m\x1b[46;34m"},
        {"the blinking header as it is", "\x1b[5;46;34m", "\x1b[5;46;34m"},
        {"the name field: black on light grey", "\x1b[32m\x1b[7m", "\x1b[32m\x1b[47;30m"},
        {"reverse keeps intensity and blink", "\x1b[1;5;31m\x1b[7m", "\x1b[1;5;31m\x1b[47;30m"},
        {"reverse twice: still black on light grey", "\x1b[7m\x1b[7m", "\x1b[7m\x1b[7m"},
        {"plain ones as they are", "\x1b[0m\x1b[1;31m\x1b[0;33m\x1b[37m\x1b[m",
         "\x1b[0m\x1b[1;31m\x1b[0;33m\x1b[37m\x1b[m"},
        {"concealed as it is", "\x1b[1;33m\x1b[8m", "\x1b[1;33m\x1b[8m"},
        {"reverse alone: black on light grey", "\x1b[7m", "\x1b[7m"},
        {"a colour after reverse", "\x1b[7;31m", "\x1b[47;31m"},
        {"a colour after the name field's reverse", "\x1b[32m\x1b[7m\x1b[34m", "\x1b[32m\x1b[47;30m\x1b[34m"},
        {"a colour after a reverse sent", "\x1b[7m\x1b[34m", "\x1b[7m\x1b[0;47;34m"},
        {"a colour after concealed", "\x1b[8;31m", "\x1b[31m"},
        {"no underline on a colour screen", "\x1b[4mx", "x"},
        {"a restore takes back the terminal's pen", "\x1b[31m\x1b[s\x1b[32m\x1b[u",
         "\x1b[31m\x1b"
         "7\x1b[32m\x1b"
         "8\x1b[32m"},
    };
    // The restore case ends in a second ESC[32m because the terminal's ESC 8 brings back the red
    // saved with the cursor, while the program's colour is still green.
    for (const Case& c : cases) {
        EXPECT_EQ(filtered(c.in), c.out) << c.what;
    }
}

TEST(AnsiFilter, CodePage437AndRawModes) {
    EXPECT_EQ(filtered("\x03\xCD\x1b[0m", ConsoleMode::CP437), "v\xCD\x1b[0m");
    EXPECT_EQ(filtered(std::string("\0", 1), ConsoleMode::CP437), " ");
    // Raw mode changes nothing, not even a sequence UTF-8 mode would show as text. The length 6
    // takes in the written zero and the literal's own terminator.
    EXPECT_EQ(filtered(std::string("\x1b[5n\0", 6), ConsoleMode::RAW), std::string("\x1b[5n\0", 6));
}

}  // namespace
