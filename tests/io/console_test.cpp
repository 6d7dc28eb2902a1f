// The console layer as the user sees it: the Terminal's records rendered by a real
// terminal emulator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "harness/capture.hpp"
#include "harness/rendered.hpp"
#include "harness/screen.hpp"
#include "io/console.hpp"
#include "io/screen_model.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"

namespace {

TEST(Console, CodePage437ShowsAsItsGlyphs) {
    const Screen screen = rendered([&] { write_list({"\x03\x02\xCD\xC4\xB3\xC2\xC1\x81\x7F\x01"}); });
    EXPECT_EQ(screen.text(1, 1, 10), "♥☻═─│┬┴ü⌂☺");
}

TEST(Console, ControlBytesStillControl) {
    const Screen screen = rendered([&] { write_list({"ab\rX\tT\bY"}); });
    // CR returns to column 1, TAB goes to column 9, BS steps back over the T.
    EXPECT_EQ(screen.text(1, 1, 10), "Xb      Y ");
}

TEST(Console, ZeroByteIsABlankCell) {
    const Screen screen = rendered([&] {
        write_list({"#########"});
        write_record({" ", ESC "[1;1HA", Text("\0\0\0", 3), "B"});
    });
    EXPECT_EQ(screen.text(1, 1, 6), "A   B#");
}

TEST(Console, ModeChangesAndEraseClearAndHome) {
    for (const char* clear : {ESC "[=1h", ESC "[=3h", ESC "[2J"}) {
        const Screen screen = rendered([&] {
            write_list({"old text"});
            write_record({" ", ESC "[10;10Hmore"});
            write_record({" ", Text(clear, int32_t(std::char_traits<char>::length(clear))), "new", NO_ADVANCE});
        });
        EXPECT_FALSE(screen.contains("old")) << clear;
        EXPECT_FALSE(screen.contains("more")) << clear;
        // The clear lands after the record's line advance, so the text starts at the top left.
        EXPECT_EQ(screen.text(1, 1, 3), "new") << clear << "\n" << screen.dump();
    }
}

TEST(Console, KnownSequencesAreObeyed) {
    const Screen screen = rendered([&] {
        write_record({" ", ESC "[5;10HA" ESC "[2BB" ESC "[1AC" ESC "[3CD" ESC "[2DE" ESC "[sF" ESC "[1;1f" ESC "[uG"});
        write_record({" ", ESC "[12;1H" ESC "[1;31;5;7mR" ESC "[0;43mY" ESC "[8mZ" ESC "[0m" ESC "[K"});
    });
    EXPECT_EQ(screen.text(5, 10, 1), "A");
    EXPECT_EQ(screen.text(7, 11, 1), "B");
    EXPECT_EQ(screen.text(6, 12, 1), "C");
    // E two columns left of the cursor after D; F at the saved place, then G over it after the restore.
    EXPECT_EQ(screen.text(6, 15, 2), "EG");
    // The PC's reverse after red: black on light grey, bright and blinking.
    const Cell r = screen.cell(12, 1);
    EXPECT_TRUE(r.bold && r.blink && !r.reverse);
    EXPECT_EQ(r.fg, 0);
    EXPECT_EQ(r.bg, 7);
    EXPECT_EQ(screen.cell(12, 2).bg, 3);
    EXPECT_TRUE(screen.cell(12, 3).conceal);
}

TEST(Console, ForeignSequencesAreShownNotObeyed) {
    struct Case {
        const char* sequence;
        const char* shown;
    } cases[] = {
        {ESC "[6n", "←[6n"},      // a status report would answer into the keyboard
        {ESC "[?25l", "←[?25l"},  // hiding the cursor
        {ESC "[20h", "←[20h"},    // line feed mode
        {ESC "]0;title\x07", "←]0;title"},
        {ESC "[38;5;1m", "←[38;5;1m"},
        {ESC "[3q", "←[3q"},
        {ESC "(0", "←(0"},
        {ESC "[1;2;3;4;5;6;7;8;9;10;11;12;13H", "←[1;2;3;4;5;6;7;8;9;10;11;"},
    };
    for (const auto& c : cases) {
        const Screen screen = rendered([&] {
            write_record({" ", "<", Text(c.sequence, int32_t(std::char_traits<char>::length(c.sequence))), ">"});
        });
        const std::string row = screen.row_text(1);
        EXPECT_EQ(row.rfind(std::string("<") + c.shown, 0), 0u) << c.sequence << "\n" << screen.dump();
        EXPECT_EQ(screen.cursor_row(), 1) << c.sequence;
    }
}

TEST(Console, UnknownRenditionIsShown) {
    const Screen screen = rendered([&] { write_record({" ", ESC "[1;31mR" ESC "[9mS"}); });
    EXPECT_EQ(screen.text(1, 1, 5), "R←[9m");
    EXPECT_FALSE(screen.cell(1, 2).underline);
}

TEST(Console, SequenceBrokenByALineEndShowsItsText) {
    const Screen screen = rendered([&] {
        // The list budget cuts the item inside its sequence, as on the PC.
        const std::string item = std::string(76, 'x') + ESC "[31m";
        write_list({Text(item.data(), int32_t(item.size()))});
    });
    EXPECT_EQ(screen.text(1, 76, 4), "x←[3");
    EXPECT_EQ(screen.text(2, 1, 2), "1m");
    EXPECT_EQ(screen.cell(2, 1).fg, -1);
}

// What the terminal draws goes unchanged; the heart, a control to it, as its stand-in.
TEST(Console, CodePage437LocaleGetsTheBytesItDrawsUnchanged) {
    Capture capture("", ConsoleMode::CP437);
    write_list({"\xB3\xCD" ESC "[1mx\x03"});
    EXPECT_EQ(capture.output(), "\xB3\xCD" ESC "[1mxv");
    // The repaint after a resize draws the same.
    static char repaint[REPAINT_CAPACITY];
    const std::string again(repaint, static_cast<size_t>(model_repaint(console_model(), false, repaint)));
    EXPECT_NE(again.find("\xB3\xCD" ESC "[0;1mxv"), std::string::npos) << again;
}

// A name from the table holding ♂ ♀ ☼ ↑ → • (bytes a terminal obeys) shows on one row in
// their stand-ins: no byte below 0x20 but the record's line ends (and the escapes of the
// sequences the screens use) reaches the terminal.
TEST(Console, CodePage437LocaleGetsNoControlFromAName) {
    Capture capture("", ConsoleMode::CP437);
    write_record({" ", "ANA"});
    write_record({" ", " 1.A\x0b\x0c\x0f\x18\x1a\x07  12 \xB3"});
    const std::string out = capture.output();
    EXPECT_EQ(out, "ANA\r\n 1.A\xEB\xF1*^>\xF9  12 \xB3");
    for (const char c : out) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') << int(c);
    }
}

TEST(Console, WayOutTurnsLineWrapBackOn) {
    // A player's name in the score table can hold ESC[=7l; the next shell must not inherit it.
    for (const char* wrap_off : {ESC "[=7l", ESC "[?7l", ESC "[7l"}) {
        SCOPED_TRACE(wrap_off + 1);
        Capture capture;
        write_record({" ", "\xCD", Text(wrap_off, int32_t(std::char_traits<char>::length(wrap_off))), "\xCD"});
        const std::string output = capture.output();
        EXPECT_FALSE(wraps_after(output));
        const Text leaving = console_leaving_text();
        EXPECT_TRUE(wraps_after(output + std::string(leaving.bytes, static_cast<size_t>(leaving.length))));
    }
    // Turned on again by the program itself, nothing is left to undo.
    Capture capture;
    write_record({" ", ESC "[=7l" ESC "[=7h"});
    const Text leaving = console_leaving_text();
    EXPECT_EQ(std::string(leaving.bytes, static_cast<size_t>(leaving.length)), ESC "[0m");
}

TEST(Console, WayOutWritesNoEscapeWhereTheProgramWroteNone) {
    Capture capture;
    write_list({"Nema datoteke CONFIG.SYS !!!"});
    EXPECT_EQ(console_leaving_text().length, 0);
    write_list({ESC "[1mx"});
    const Text leaving = console_leaving_text();
    EXPECT_EQ(std::string(leaving.bytes, static_cast<size_t>(leaving.length)), ESC "[0m");
}

using ConsoleDeathTest = ::testing::Test;

TEST(ConsoleDeathTest, ConsoleThatRefusesOutputEndsTheProgram) {
    // The terminal gone, or the file it was redirected into full: with SIGPIPE ignored
    // the program would play on unseen.
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);
            int pipe_fds[2];
            if (pipe(pipe_fds) != 0) {
                _exit(2);
            }
            close(pipe_fds[0]);
            console_attach(0, pipe_fds[1], ConsoleMode::UTF8);
            write_list({ESC "[=3h"
                            "title"});
            console_flush();
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "^\nrun-time error F6421: WRITE\\(CON\\)\n- [a-z].*\n$");
}

TEST(Console, OneWritePerScreenUpdate) {
    Capture capture("a\n\n");
    const int64_t before = console_write_count();
    for (int k = 0; k < 200; ++k) {
        write_record({" ", "\xCD", NO_ADVANCE});
    }
    write_list({" "});
    Field<2> answer;
    read_field(2, answer);
    EXPECT_EQ(console_write_count() - before, 1);
    write_list({"\xB3"});
    pause_for_enter("?");
    EXPECT_EQ(console_write_count() - before, 2);
}

}  // namespace
