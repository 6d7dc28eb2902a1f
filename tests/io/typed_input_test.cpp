// What the program shows of typed bytes itself, and the line it edits: no control
// reaches the terminal, and every key shows as a terminal's line input shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/typed_input.hpp"

namespace {

// The room is the input size times ECHO_BYTES_PER_BYTE, so the overflow check also holds that
// constant to being a true upper bound for each case here. The one byte more keeps the buffer from
// being empty when nothing is typed. The result is cut by out.length, as the buffer has no
// terminator to rely on.
std::string echoed(ConsoleMode mode, const std::string& typed) {
    std::vector<char> room(ECHO_BYTES_PER_BYTE * typed.size() + 1);
    AppendBuffer out{room.data(), static_cast<int32_t>(room.size())};
    echo_typed(mode, typed.data(), static_cast<int32_t>(typed.size()), out);
    EXPECT_FALSE(out.overflowed);
    return std::string(room.data(), static_cast<size_t>(out.length));
}

TEST(TypedEcho, ControlsShowAsStandInsAndCharactersAsThemselves) {
    struct Case {
        const char* what;
        ConsoleMode mode;
        std::string typed;
        std::string shown;
    } cases[] = {
        {"letters and a line end", ConsoleMode::UTF8, "ab\n", "ab\r\n"},
        {"C0 controls, TAB and DEL", ConsoleMode::UTF8, "\x01\t\r\x1b\x7f", "^A^I^M^[^?"},
        {"a UTF-8 letter", ConsoleMode::UTF8, "\xc3\xa9", "\xc3\xa9"},
        {"the typed reproducer: OSC, BEL, a raw CSI", ConsoleMode::UTF8,
         "\xc2\x9d"
         "0;X\x07\x9b"
         "31m",
         "?0;X^G?31m"},
        {"every C1 control", ConsoleMode::UTF8, "\xc2\x80\xc2\x9f", "??"},
        {"overlong and cut short", ConsoleMode::UTF8, "\xc1\xa1x\xe2\x95", "??x?"},
        {"a broken character, then a letter", ConsoleMode::UTF8, "\xe2\x95z", "?z"},
        {"past U+FFFF", ConsoleMode::UTF8, "\xf0\x9f\x98\x80", "?"},
        {"code page 437: C1 bytes drawn as letters", ConsoleMode::CP437, "\x9b\x9d\x81", "cYu"},
        {"code page 437: controls", ConsoleMode::CP437, "\x07\n\x7f", "^G\r\n^?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(echoed(c.mode, c.typed), c.shown);
    }
}

// The keys in turn, on a line that holds what is given first; the echo of all of them,
// the line left, and the last key's effect.
struct Edited {
    std::string echo;
    std::string line;
    KeyEffect effect;
};

// The line has 16 bytes, and copy does not check its destination, so the text given first must be
// no longer than that. That text is never echoed: the echo returned comes from the keys alone.
Edited edit(const std::string& before, const std::string& keys, ConsoleMode mode = ConsoleMode::UTF8) {
    std::vector<char> bytes(16);
    before.copy(bytes.data(), before.size());
    EditedLine line{bytes.data(), static_cast<int32_t>(before.size()), static_cast<int32_t>(bytes.size()), 0};
    Edited done{"", "", KeyEffect::TYPED};
    for (const char key : keys) {
        // The room is measured by the whole line and not by one key, since a single key can erase
        // everything: the kill key on ab^A sends four erasures of three bytes each, 12 bytes.
        std::vector<char> room(EDIT_ECHO_BYTES_PER_BYTE * bytes.size());
        AppendBuffer out{room.data(), static_cast<int32_t>(room.size())};
        // Where plain char is signed, a byte such as 0xC3 is negative; the cast hands it over as
        // 195.
        done.effect = edit_line(mode, EditKeys{}, line, static_cast<unsigned char>(key), out);
        EXPECT_FALSE(out.overflowed);
        done.echo.append(room.data(), static_cast<size_t>(out.length));
    }
    done.line.assign(bytes.data(), static_cast<size_t>(line.length));
    return done;
}

// The line holds the bytes as typed and the echo what they show as, so C3 followed by z leaves
// both bytes but shows ?z. In the full-line case 15 of 16 bytes are taken: b is dropped without
// echo, and the line end gets the last byte.
TEST(EditedLine, KeysEditTheLineAsTheTerminalsLineInputDoes) {
    // One column erased: step back, overwrite with a blank, step back again.
    const std::string back = "\b \b";
    struct Case {
        const char* what;
        std::string before;
        std::string keys;
        std::string echo;
        std::string line;
        KeyEffect effect;
    } cases[] = {
        {"letters after those typed ahead", "xy", "ab", "ab", "xyab", KeyEffect::TYPED},
        {"Enter", "xy", "\n", "\r\n", "xy\n", KeyEffect::LINE_ENDED},
        {"DEL and BS take back one each", "xyz", "\x7f\b", back + back, "x", KeyEffect::TYPED},
        {"Backspace on an empty line", "", "\x7f", "", "", KeyEffect::TYPED},
        {"a UTF-8 character, whole", "a\xc3\xa9", "\x7f", back, "a", KeyEffect::TYPED},
        {"a control shown as two columns", "a\x01", "\x7f", back + back, "a", KeyEffect::TYPED},
        {"the kill key", "ab\x01", "\x15", back + back + back + back, "", KeyEffect::TYPED},
        {"the word-erase key", "ab cd ", "\x17", back + back + back, "ab ", KeyEffect::TYPED},
        {"a UTF-8 character typed byte by byte", "", "\xc3\xa9", "\xc3\xa9", "\xc3\xa9", KeyEffect::TYPED},
        {"a broken character, then a letter", "", "\xc3z", "?z", "\xc3z", KeyEffect::TYPED},
        {"a C1 control typed", "", "\xc2\x9b", "?", "\xc2\x9b", KeyEffect::TYPED},
        {"a character not yet whole taken back unseen", "a", "\xe2\x95\x7f", "", "a", KeyEffect::TYPED},
        {"the end of input on an empty line", "x", "\x7f\x04", back, "", KeyEffect::INPUT_ENDED},
        {"the end of input after characters", "x", "\x04", "", "x", KeyEffect::TYPED},
        {"a full line keeps room for its line end", std::string(15, 'a'), "b\n", "\r\n", std::string(15, 'a') + "\n",
         KeyEffect::LINE_ENDED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Edited done = edit(c.before, c.keys);
        EXPECT_EQ(done.echo, c.echo);
        EXPECT_EQ(done.line, c.line);
        EXPECT_EQ(done.effect, c.effect);
    }
}

// No byte joins another here: one DEL takes back 0x82 alone, and 0x9B shows as c while the line
// keeps 0x9B.
TEST(EditedLine, CodePage437KeysAreBytes) {
    const Edited done = edit("a\x82", "\x7f\x9b", ConsoleMode::CP437);
    EXPECT_EQ(done.echo, "\b \bc");
    EXPECT_EQ(done.line, "a\x9b");
}

}  // namespace
