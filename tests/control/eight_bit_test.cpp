// A terminal of an 8-bit character set in a C locale (xterm started with LANG=C: here
// libvterm with UTF-8 off, 0x80 to 0x9F C1 controls) answers the program's UTF-8 probe
// with two columns and gets screens it shows legibly: the lines in the DEC line-drawing
// set, the rest in ASCII, and no C1 byte. A UTF-8 terminal in the same locale answers
// one column and gets the bytes of today after the probe; one that does not answer too.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "control/play.hpp"
#include "harness/pty.hpp"
#include "harness/scripted_game.hpp"

namespace {

// The probe at the line's start and its erasure, before the first screen.
const std::string PROBE = "\r\xC3\xA9\x1b[6n\r\x1b[K";

Options in_locale(const TempDir& dir, const char* lang, bool utf8, bool answers) {
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_CLOCK_HOOK},
                   {"DUKALO_TEST_CLOCK", "10:00:07"},
                   {"LANG", lang},
                   {"LC_ALL", ENV_UNSET},
                   {"LC_CTYPE", ENV_UNSET},
                   // The sanitized build's runtime need not come before the hook.
                   {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    options.utf8 = utf8;
    options.answers = answers;
    return options;
}

using Snapshot = std::vector<std::vector<Cell>>;

Snapshot snapshot(const Screen& screen) {
    Snapshot cells(25, std::vector<Cell>(80));
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            cells[row - 1][column - 1] = screen.cell(row, column);
        }
    }
    return cells;
}

// The title, the first board and the high-score table of one 6 x 6 game, and the output.
struct GameRun {
    Snapshot title;
    Snapshot board;
    Snapshot scores;
    std::string output;
};

GameRun play_one_game(const Options& options) {
    GameRun run;
    Play play(options);
    EXPECT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
    run.title = snapshot(play.screen());
    play.session().type("");
    play.answer(MENU_PROMPT, "a");
    play.answer(NAME_PROMPT, "Ana");
    EXPECT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    run.board = snapshot(play.screen());
    play.pass_output();
    play.play_to_end(6, first_number);
    play.answer_replay("n");
    run.scores = snapshot(play.screen());
    play.session().type("");
    play.expect_exit_screen();
    run.output = play.session().output();
    return run;
}

// What an 8-bit terminal shows for a line or block that a UTF-8 one shows: the single
// line of the same shape, the checkerboard for every block and shade.
const std::map<std::string, std::string> LINE_OF = {
    {"═", "─"}, {"║", "│"}, {"╔", "┌"}, {"╗", "┐"}, {"╚", "└"}, {"╝", "┘"}, {"╠", "├"},
    {"╣", "┤"}, {"╦", "┬"}, {"╩", "┴"}, {"╬", "┼"}, {"─", "─"}, {"│", "│"}, {"┌", "┌"},
    {"┐", "┐"}, {"└", "└"}, {"┘", "┘"}, {"├", "├"}, {"┤", "┤"}, {"┬", "┬"}, {"┴", "┴"},
    {"┼", "┼"}, {"█", "▒"}, {"▄", "▒"}, {"▀", "▒"}, {"░", "▒"}, {"▒", "▒"}, {"▓", "▒"}};

// Cell by cell, the 8-bit screen shows what the UTF-8 one does: ASCII as it is, a line
// as its single line, any other glyph as one drawn character; the same colours and
// renditions everywhere.
std::string differences(const Snapshot& utf8, const Snapshot& eight_bit) {
    std::string found;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const Cell& want = utf8[row][column];
            const Cell& got = eight_bit[row][column];
            const auto line = LINE_OF.find(want.text);
            const bool ascii = want.text.size() == 1;
            const bool same_text = ascii ? got.text == want.text
                                   : line != LINE_OF.end()
                                       ? got.text == line->second
                                       : got.text.size() == 1 && got.text[0] > ' ' && got.text[0] < 127;
            const bool same_look = got.fg == want.fg && got.bg == want.bg && got.bold == want.bold &&
                                   got.blink == want.blink && got.reverse == want.reverse &&
                                   got.conceal == want.conceal;
            if (!same_text || !same_look) {
                found += "(" + std::to_string(row + 1) + "," + std::to_string(column + 1) + ") '" + want.text +
                         "' shown as '" + got.text + "'\n";
            }
        }
    }
    return found;
}

bool same_screen(const Snapshot& a, const Snapshot& b) {
    for (size_t row = 0; row < a.size(); ++row) {
        for (size_t column = 0; column < a[row].size(); ++column) {
            const Cell& x = a[row][column];
            const Cell& y = b[row][column];
            if (x.text != y.text || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink ||
                x.reverse != y.reverse || x.conceal != y.conceal || x.underline != y.underline) {
                return false;
            }
        }
    }
    return true;
}

bool has_c1_byte(const std::string& bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F) {
            return true;
        }
    }
    return false;
}

TEST(EightBitTerminal, ShowsEveryScreenLegiblyWithTheLineDrawingSet) {
    TempDir utf8_dir;
    TempDir eight_bit_dir;
    const GameRun utf8 = play_one_game(in_locale(utf8_dir, "C.UTF-8", true, true));
    const GameRun eight_bit = play_one_game(in_locale(eight_bit_dir, "C", false, true));
    ASSERT_EQ(eight_bit.output.rfind(PROBE, 0), 0u) << printable(eight_bit.output.substr(0, 40));
    EXPECT_FALSE(has_c1_byte(eight_bit.output));
    EXPECT_NE(eight_bit.output.find("\x1b(0"), std::string::npos);
    EXPECT_EQ(differences(utf8.title, eight_bit.title), "");
    EXPECT_EQ(differences(utf8.board, eight_bit.board), "");
    EXPECT_EQ(differences(utf8.scores, eight_bit.scores), "");
    // The title's rows of hearts, as a code page 437 terminal shows them too.
    int hearts = 0;
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            if (utf8.title[row][column].text == "♥") {
                ++hearts;
                EXPECT_EQ(eight_bit.title[row][column].text, "v") << row + 1 << "," << column + 1;
            }
        }
    }
    EXPECT_GT(hearts, 100);
    // The way out leaves G0 holding ASCII.
    EXPECT_EQ(eight_bit.output.rfind("\x1b(B"), eight_bit.output.rfind("\x1b[0m") + 4);
}

// A resize draws the board again from the screen model, in the same sets: the same
// cells, no C1 byte, G0 back to ASCII at its end.
TEST(EightBitTerminal, RepaintDrawsTheSameScreen) {
    TempDir dir;
    Play play(in_locale(dir, "C", false, true));
    Session& session = play.session();
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    const Snapshot before = snapshot(session.screen());
    const size_t drawn = session.output().size();
    session.resize(30, 80);
    ASSERT_TRUE(session.wait_for([&](const Screen& screen) {
        return session.output().size() > drawn && session.output().find("\x1b[2J", drawn) != std::string::npos &&
               same_screen(snapshot(screen), before);
    })) << session.screen().dump();
    const std::string repaint = session.output().substr(drawn);
    EXPECT_FALSE(has_c1_byte(repaint));
    EXPECT_NE(repaint.find("\x1b(0"), std::string::npos) << printable(repaint);
    EXPECT_GT(repaint.rfind("\x1b(B"), repaint.rfind("\x1b(0")) << printable(repaint);
}

// In the same locale a terminal that decodes UTF-8, or one that gives no answer, gets
// the bytes of today after the probe.
TEST(EightBitTerminal, UnansweredOrUtf8ProbeKeepsTodaysBytes) {
    TempDir reference_dir;
    const GameRun reference = play_one_game(in_locale(reference_dir, "C.UTF-8", true, true));
    EXPECT_EQ(reference.output.find(PROBE), std::string::npos);
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answered in UTF-8" : "not answered");
        TempDir dir;
        const GameRun run = play_one_game(in_locale(dir, "C", true, answers));
        ASSERT_EQ(run.output.rfind(PROBE, 0), 0u) << printable(run.output.substr(0, 40));
        EXPECT_EQ(run.output.substr(PROBE.size()), reference.output);
    }
}

}  // namespace
