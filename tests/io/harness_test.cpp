// Self-checks of the test harnesses: if these fail, every screen and run test
// built on them is meaningless.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "harness/pty.hpp"
#include "harness/screen.hpp"

namespace {

// Rows and columns count from 1, row first. The sequence 2;3H puts A in column 3 and B in column
// 4, so the cursor ends in column 5. A colour of -1 stands for the default.
TEST(ScreenHarness, PositionedBoldRedText) {
    Screen s;
    s.feed("\x1b[2;3H\x1b[1;31mAB\x1b[0m");
    EXPECT_EQ(s.text(2, 3, 2), "AB");
    for (int col : {3, 4}) {
        Cell c = s.cell(2, col);
        EXPECT_TRUE(c.bold) << col;
        EXPECT_EQ(c.fg, 1) << col;  // bold must not turn 31 into bright red
        EXPECT_EQ(c.bg, -1) << col;
    }
    Cell before = s.cell(2, 2);
    EXPECT_EQ(before.text, " ");
    EXPECT_FALSE(before.bold);
    EXPECT_EQ(before.fg, -1);
    EXPECT_EQ(s.cursor_row(), 2);
    EXPECT_EQ(s.cursor_col(), 5);
    // Two blanks, AB and 76 blanks fill the 80 columns of a default Screen.
    EXPECT_EQ(s.row_text(2), "  AB" + std::string(76, ' '));
}

TEST(ScreenHarness, Utf8GlyphReadsBack) {
    Screen s;
    s.feed("\x1b[5;10H\xe2\x99\xa5x");
    EXPECT_EQ(s.cell(5, 10).text, "\xe2\x99\xa5");
    // The count is in columns, not bytes: three columns from 9 give the blank, the three-byte
    // glyph and x, five bytes in all.
    EXPECT_EQ(s.text(5, 9, 3), " \xe2\x99\xa5x");
    EXPECT_EQ(s.cursor_col(), 12);
    EXPECT_TRUE(s.contains("\xe2\x99\xa5x"));
}

TEST(ScreenHarness, WideGlyphRightHalf) {
    Screen s;
    s.feed("\xe4\xb8\xad|");  // one glyph over two columns
    EXPECT_EQ(s.cell(1, 1).text, "\xe4\xb8\xad");
    // The right half of a wide glyph reads as a blank through cell(), but text() leaves it out, so
    // no space stands between the glyph and the bar.
    EXPECT_EQ(s.cell(1, 2).text, " ");
    EXPECT_EQ(s.text(1, 1, 3), "\xe4\xb8\xad|");
    EXPECT_EQ(s.cursor_col(), 4);
}

// sgr holds only the parameters, put between ESC [ and m by the test. fg and bg are palette
// numbers, with -1 for the default.
struct SgrCase {
    const char* sgr;
    bool bold, blink, reverse, conceal;
    int fg, bg;
};

TEST(ScreenHarness, RenditionsTheGameUses) {
    const SgrCase cases[] = {
        {"0", false, false, false, false, -1, -1},     {"1", true, false, false, false, -1, -1},
        {"5", false, true, false, false, -1, -1},      {"7", false, false, true, false, -1, -1},
        {"8", false, false, false, true, -1, -1},      {"31", false, false, false, false, 1, -1},
        {"32", false, false, false, false, 2, -1},     {"33", false, false, false, false, 3, -1},
        {"34", false, false, false, false, 4, -1},     {"36", false, false, false, false, 6, -1},
        {"37", false, false, false, false, 7, -1},     {"43", false, false, false, false, -1, 3},
        {"46", false, false, false, false, -1, 6},     {"1;5;7;8;33;46", true, true, true, true, 3, 6},
        {"8;28", false, false, false, false, -1, -1},  {"8;0", false, false, false, false, -1, -1},
        {"38;5;8", false, false, false, false, 8, -1},  // a colour argument, not conceal
        {"1;93", true, false, false, false, 11, -1},
    };
    for (const auto& k : cases) {
        Screen s;
        // X is drawn under the rendition and Y after a reset, so a rendition that leaks past its
        // reset shows in the second cell.
        s.feed(std::string("\x1b[") + k.sgr + "mX\x1b[0mY");
        Cell c = s.cell(1, 1);
        SCOPED_TRACE(k.sgr);
        EXPECT_EQ(c.text, "X");
        EXPECT_EQ(c.bold, k.bold);
        EXPECT_EQ(c.blink, k.blink);
        EXPECT_EQ(c.reverse, k.reverse);
        EXPECT_EQ(c.conceal, k.conceal);
        EXPECT_EQ(c.fg, k.fg);
        EXPECT_EQ(c.bg, k.bg);
        Cell after = s.cell(1, 2);
        EXPECT_FALSE(after.bold || after.blink || after.reverse || after.conceal);
        EXPECT_EQ(after.fg, -1);
        EXPECT_EQ(after.bg, -1);
    }
}

TEST(ScreenHarness, SequencesSplitAcrossFeeds) {
    Screen s;
    const std::string bytes = "\x1b[3;4H\x1b[8;31mZ\x1b[mW\xe2\x99\xa5";
    // One byte a call cuts both the escape sequences and the three-byte glyph, so the state of the
    // decoder must live on between feeds. The sequence without parameters is a reset, hence W is
    // not concealed.
    for (char ch : bytes) s.feed(std::string_view(&ch, 1));
    EXPECT_EQ(s.text(3, 4, 3), "ZW\xe2\x99\xa5");
    EXPECT_TRUE(s.cell(3, 4).conceal);
    EXPECT_EQ(s.cell(3, 4).fg, 1);
    EXPECT_FALSE(s.cell(3, 5).conceal);
}

// The output read from the terminal comes in chunks that may cut a character: fed in
// two parts at any byte, the screen is the one fed whole. (This libvterm decodes a
// character cut after a run of text that began with ASCII as replacement glyphs.)
TEST(ScreenHarness, CharacterSplitAcrossFeedsAtAnyByte) {
    // Characters of two, three and four bytes are among these, so the cuts fall at every position
    // inside each length. The later ESC [2J wipes the first line of glyphs, and the final screen
    // no longer tells how they were decoded.
    const std::string bytes =
        "\x1b[20;18HX\xe2\x97\x99\xe2\x99\xaa\xe2\x86\x92\xe2\x86\x90[2J\r\n"
        "\x1b[2J\x1b[H\x1b[46;34mX?\xc3\xa9\xf0\x9f\x98\x80|";
    const Screen whole(25, 80, bytes);
    // Comparing dumps proves nothing if both screens decode wrongly in the same way, so the
    // reference is checked first.
    ASSERT_EQ(whole.text(1, 1, 3), "X?\xc3\xa9");
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        Screen s;
        s.feed(std::string_view(bytes).substr(0, cut));
        // The positioning sequence is bytes 0 to 7, X is byte 8, and four glyphs of three bytes
        // follow. The last one is bytes 18 to 20, so these two cuts leave it with one or two
        // bytes.
        if (cut == 19 || cut == 20) {
            // The name cut inside its last glyph: shown once it is whole.
            EXPECT_EQ(s.text(20, 18, 5), "X\xe2\x97\x99\xe2\x99\xaa\xe2\x86\x92 ");
        }
        s.feed(std::string_view(bytes).substr(cut));
        EXPECT_EQ(s.dump(), whole.dump());
    }
}

TEST(ScreenHarness, UnknownSetModeAndDeviceQueriesAreHarmless) {
    Screen s;
    s.feed("A\x1b[=3h\x1b[6n\x1b[cB");
    // A and B side by side show that none of the three sequences printed a character or moved the
    // cursor.
    EXPECT_EQ(s.text(1, 1, 3), "AB ");
}

TEST(ScreenHarness, EraseAndScroll) {
    Screen s;
    // The line feed on row 25, the last one, scrolls the screen: "last" moves up to row 24 and
    // "next" lands on row 25.
    s.feed("first\x1b[2J\x1b[25;1Hlast\r\nnext");
    EXPECT_EQ(s.row_text(1), std::string(80, ' '));
    EXPECT_EQ(s.text(24, 1, 4), "last");
    EXPECT_EQ(s.text(25, 1, 4), "next");
    EXPECT_NE(s.dump().find("25|next"), std::string::npos);
}

TEST(PtyHarness, TypedLineIsEchoedAndRead) {
    Options o;
    o.args = {"-c", "read x; echo \"got:$x\"; exit 3"};
    Session s("/bin/sh", o);
    // The shell's read returns only at a line end, so type() has to send one after the text.
    s.type("hi");
    ASSERT_TRUE(s.wait_for_text("got:hi")) << s.screen().dump();
    EXPECT_EQ(s.wait_exit(), 3);
    EXPECT_EQ(s.screen().text(1, 1, 3), "hi ");  // the line discipline's echo
    EXPECT_EQ(s.screen().text(2, 1, 7), "got:hi ");
    EXPECT_EQ(s.screen().cursor_row(), 3);
    EXPECT_EQ(s.screen().cursor_col(), 1);
    // output() keeps the raw bytes. The shell writes a bare line feed, and the terminal's output
    // processing adds the carriage return.
    EXPECT_NE(s.output().find("got:hi\r\n"), std::string::npos);
}

TEST(PtyHarness, EndOfInput) {
    Options o;
    o.args = {"-c", "if read x; then echo line; else echo eof; fi"};
    Session s("/bin/sh", o);
    // Ctrl-D on an empty line makes the terminal report end of input, so read fails and the else
    // branch runs.
    s.send("\x04");
    EXPECT_TRUE(s.wait_for_text("eof")) << s.screen().dump();
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(PtyHarness, EnvironmentAndWorkingDirectory) {
    TempDir dir;
    // Set in the test process, so that the child would inherit it if ENV_UNSET did not take it
    // out.
    setenv("DUKALO_HARNESS_GONE", "still here", 1);
    Options o;
    o.cwd = dir.path();
    o.env = {{"DUKALO_HARNESS_SET", "yes"}, {"DUKALO_HARNESS_GONE", ENV_UNSET}};
    // The form ${NAME-unset} gives the word only for a variable that is not set; an empty one
    // would print nothing after G=.
    o.args = {"-c", "echo \"T=$TERM S=$DUKALO_HARNESS_SET G=${DUKALO_HARNESS_GONE-unset}\"; echo made > f; stty size"};
    Session s("/bin/sh", o);
    // Waiting for the exit first ensures that the file f is written before it is read below.
    EXPECT_EQ(s.wait_exit(), 0);
    unsetenv("DUKALO_HARNESS_GONE");
    EXPECT_EQ(s.screen().text(1, 1, 23), "T=xterm S=yes G=unset  ") << s.screen().dump();
    EXPECT_EQ(s.screen().text(2, 1, 5), "25 80");
    std::ifstream f(dir.path() + "/f");
    std::string word;
    f >> word;
    EXPECT_EQ(word, "made");
}

TEST(PtyHarness, TempDirIsRemoved) {
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        // With a file inside, the directory cannot go by a plain rmdir; its contents have to be
        // removed too.
        std::ofstream(path + "/x") << "x";
        ASSERT_EQ(access(path.c_str(), F_OK), 0);
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(PtyHarness, FakedClock) {
    Options o;
    o.faketime = "@2026-12-23 10:00:07";
    o.args = {"+%F %S"};
    Session s("/bin/date", o);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(s.screen().text(1, 1, 14), "2026-12-23 07 ") << s.screen().dump();
}

TEST(PtyHarness, SignalGivesStatusAbove128) {
    Options o;
    // exec puts sleep in the shell's place under the same pid, so the signal reaches sleep itself
    // and the status is its own.
    o.args = {"-c", "echo ready; exec sleep 30"};
    Session s("/bin/sh", o);
    ASSERT_TRUE(s.wait_for_text("ready"));
    s.signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(), 128 + SIGTERM);
}

TEST(PtyHarness, WaitsAreBounded) {
    Options o;
    o.args = {"-c", "exec sleep 30"};
    Session s("/bin/sh", o);
    EXPECT_FALSE(s.wait_for_text("never", 100));
    // -1 tells that the time ran out, which no exit status can be mistaken for.
    EXPECT_EQ(s.wait_exit(100), -1);
    // Signal 0 only asks whether the pid exists. A killed child not yet waited for would still
    // answer 0, so -1 shows that it was reaped as well.
    EXPECT_EQ(kill(s.pid(), 0), -1);  // killed and reaped
}

TEST(PtyHarness, MissingProgram) {
    Session s("/nonexistent/dukalo", Options{});
    // A program that cannot be started does not fail the constructor; it shows as exit status 127,
    // as in a shell.
    EXPECT_EQ(s.wait_exit(), 127);
}

TEST(PtyHarness, DestructorEndsARunningChild) {
    pid_t pid;
    {
        Options o;
        o.args = {"-c", "exec sleep 30"};
        Session s("/bin/sh", o);
        // Copied out because the Session is gone when the pid is probed below.
        pid = s.pid();
    }
    EXPECT_EQ(kill(pid, 0), -1);
}

}  // namespace
