// The 40-column screens as double-width lines: when they are drawn so, and what the
// console sends for them.
#include <gtest/gtest.h>

#include <string>

#include "harness/capture.hpp"
#include "harness/compare.hpp"
#include "harness/rendered.hpp"
#include "harness/screen.hpp"
#include "io/environment.hpp"
#include "io/screen_model.hpp"
#include "io/terminal.hpp"

namespace {

// The escape byte as a std::string, so that + can join it to other strings. The ESC of the calls
// below is joined to its neighbours as an adjacent literal.
const std::string E = "\x1b";

// The cases fix an order of precedence: a dukalo_40col of "0" or "1" decides alone, then tmux or
// screen rules double width out, and only then does a known terminal or console_draws turn it on.
TEST(DoubleWidth, WhereTheTerminalIsKnownToDrawIt) {
    struct Case {
        const char* what;
        Environment environment;
        bool console_draws;
        bool wanted;
    };
    // Starts from a value-initialised Environment, so a case depends only on the variables it sets
    // itself.
    auto with = [](auto set) {
        Environment environment{};
        set(environment);
        return environment;
    };
    const Case cases[] = {
        {"nothing known", with([](Environment&) {}), false, false},
        {"xterm", with([](Environment& e) { e.xterm_version = "XTerm(379)"; }), false, true},
        {"Konsole", with([](Environment& e) { e.konsole_version = "230804"; }), false, true},
        {"Windows Terminal", with([](Environment& e) { e.wt_session = "0b6e"; }), false, true},
        {"WezTerm", with([](Environment& e) { e.term_program = "WezTerm"; }), false, true},
        {"mintty", with([](Environment& e) { e.term_program = "mintty"; }), false, true},
        {"Terminal.app", with([](Environment& e) { e.term_program = "Apple_Terminal"; }), false, true},
        {"another TERM_PROGRAM", with([](Environment& e) { e.term_program = "vscode"; }), false, false},
        {"the system's console", with([](Environment&) {}), true, true},
        {"an empty variable", with([](Environment& e) { e.xterm_version = ""; }), false, false},
        {"xterm inside tmux", with([](Environment& e) {
             // Programs started inside tmux can inherit the outer terminal's variables, so
             // xterm_version alone does not tell what draws the screen.
             e.xterm_version = "XTerm(379)";
             e.tmux = "/tmp/tmux-0/default,1,0";
         }),
         false, false},
        {"xterm inside screen", with([](Environment& e) {
             e.xterm_version = "XTerm(379)";
             e.sty = "123.pts-0.host";
         }),
         false, false},
        {"the console inside tmux", with([](Environment& e) { e.tmux = "/tmp/tmux-0/default,1,0"; }), true, false},
        {"forced on", with([](Environment& e) { e.dukalo_40col = "1"; }), false, true},
        {"forced on inside tmux", with([](Environment& e) {
             e.dukalo_40col = "1";
             e.tmux = "x";
         }),
         false, true},
        {"forced off in xterm", with([](Environment& e) {
             e.dukalo_40col = "0";
             e.xterm_version = "XTerm(379)";
         }),
         false, false},
        {"forced off on the console", with([](Environment& e) { e.dukalo_40col = "0"; }), true, false},
        {"another value leaves it to the terminal", with([](Environment& e) {
             // Neither "0" nor "1", so konsole_version decides here.
             e.dukalo_40col = "yes";
             e.konsole_version = "1";
         }),
         false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(double_width_wanted(c.environment, c.console_draws), c.wanted) << c.what;
    }
}

// The screens of a game as they reach the console: mode changes, clears, text.
void write_screens() {
    // The 80-column mode comes first. Its clear is the one that must get no row marks.
    write_list({ESC "[=3h" ESC "[0m"});
    write_list({"title"});
    write_list({ESC "[=1h" ESC "[36m"});
    write_list({"  Izaberi velicinu polja:"});
    // The text starts in column 3, which puts >>> in columns 4 to 6. The last sequence takes the
    // cursor back to column 8, where the answer is typed.
    write_record({" ", ESC "[20;3H >>>        " ESC "[20;8H", NO_ADVANCE});
    write_list({ESC "[2J"});
    write_record(
        {" ", ESC "[32mVase cijenjeno ime, molim: " ESC "[20;15H>>>" ESC "[7m        " ESC "[20;18H", NO_ADVANCE});
    // Sets the 40-column mode while it is already on; this clears the screen again, so the rows
    // need their marks again.
    write_list({ESC "[0m" ESC "[=1h" ESC "[43m"});
    write_record({" ", ESC "[0;0H" ESC "[7;46;34mANA     :   0" ESC "[0m    JA:" ESC "[0m   0", NO_ADVANCE});
    write_record({" ", ESC "[22;3H>     " ESC "[22;3H>", NO_ADVANCE});
}

// What a clear in a 40-column mode adds: every row marked, the cursor back home.
std::string row_marks() {
    // Row 1 needs no move, since the clear has left the cursor home. Then 24 moves down reach row
    // 25: 3 + 24 * 6 + 3 = 150 bytes in all.
    std::string marks = E + "#6";
    for (int row = 2; row <= 25; ++row) marks += E + "[B" + E + "#6";
    return marks + E + "[H";
}

TEST(DoubleWidth, EveryRowMarkedAfterEachClearOfTheFortyColumnMode) {
    std::string plain;
    {
        // The unmarked run has its own scope, so this capture ends before the second one starts.
        Capture capture;
        write_screens();
        plain = capture.output();
        EXPECT_EQ(plain.find(E + "#"), std::string::npos) << "no marks when off";
    }
    Capture capture;
    console_set_double_width(true);
    write_screens();
    const std::string marked = capture.output();
    // The same bytes, with the marks after the three clears of the 40-column mode only.
    std::string expected = plain;
    const std::string clear = E + "[2J" + E + "[H";
    size_t at = 0;
    int clears = 0;
    // Stepping past each clear keeps the search from finding the same one forever. The first clear
    // belongs to the 80-column mode and stays unmarked.
    while ((at = expected.find(clear, at)) != std::string::npos) {
        at += clear.size();
        if (++clears > 1) {
            expected.insert(at, row_marks());
            at += row_marks().size();
        }
    }
    // One clear from [=3h, two from [=1h and one from [2J. Without this count, a lost clear would
    // shrink both strings alike and go unnoticed.
    EXPECT_EQ(clears, 4);
    EXPECT_EQ(marked, expected);

    Screen screen;
    screen.feed(marked);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_TRUE(screen.double_width(row)) << "row " << row;
    }
    // The marks may change only the width of the rows: the 25 rows of 40 columns must match those
    // of the unmarked run.
    Screen without;
    without.feed(plain);
    EXPECT_EQ(screen_differences(screen, without, 25, 40, false), "") << screen.dump();
    EXPECT_EQ(model_differences(console_model(), screen), "");
    EXPECT_EQ(console_model().wide_faults, 0);
}

TEST(DoubleWidth, NoMarksInTheEightyColumnMode) {
    const Screen screen = rendered([&] {
        console_set_double_width(true);
        write_list({ESC "[=3h" ESC "[0m"});
        write_list({ESC "[2J"});
        // Passes through the 40-column mode, so the return to 80 columns also has to leave no row
        // double-width.
        write_list({ESC "[=1h"});
        write_list({ESC "[=3h"});
        write_list({"exit"});
    });
    for (int row = 1; row <= 25; ++row) {
        EXPECT_FALSE(screen.double_width(row)) << "row " << row;
    }
    EXPECT_EQ(screen.text(2, 1, 4), "exit");
}

TEST(DoubleWidth, OneWritePerScreenUpdate) {
    Capture capture("a\n");
    console_set_double_width(true);
    // Counted from here, so that only the screens and the read are measured.
    const int64_t before = console_write_count();
    write_screens();
    write_list({ESC "[2J"});
    Field<2> answer;
    // The screens written before the read, with all their row marks, must reach the terminal
    // together in a single write.
    read_field(2, answer);
    EXPECT_EQ(console_write_count() - before, 1);
}

}  // namespace
