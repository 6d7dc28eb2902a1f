// The game against the terminal it runs in: the 40-column screens at double width,
// the screen drawn again after a stop or a resize, the notice in a small window.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "control/play.hpp"
#include "harness/compare.hpp"
#include "harness/files.hpp"
#include "harness/screen.hpp"
#include "io/screen_model.hpp"
#include "screens/game_screen.hpp"

namespace {

const std::string FAST_CLOCK = "@2026-12-23 10:00:00 x10";
// A clock that never moves: the computer's announcement waits for ever.
const std::string STOPPED_CLOCK = "2026-12-23 10:00:07";

Options game_options(const TempDir& dir, const std::string& forty_columns, const std::string& clock = FAST_CLOCK) {
    Options options;
    options.cwd = dir.path();
    options.faketime = clock;
    options.signal_waits = true;
    if (!forty_columns.empty()) {
        options.env = {{"DUKALO_40COL", forty_columns}};
    }
    return options;
}

// The screen the bytes give on a fresh terminal of the session's size.
struct Rendered {
    explicit Rendered(const Session& session, const std::string& bytes)
        : screen(session.screen().rows(), session.screen().cols()) {
        screen.feed(bytes);
    }
    Screen screen;
};

// The console's model of these bytes against the terminal that got them.
std::string model_against_terminal(const std::string& bytes, const Screen& screen) {
    static ScreenModel model;
    model_start(model, true);
    model_feed(model, bytes.data(), static_cast<int32_t>(bytes.size()));
    return model_differences(model, screen);
}

// What the 40-column screens did that they must not (address past column 40, scroll),
// as the model counts it: with the marks on, a clear followed by marks begins a
// 40-column screen, any other clear an 80-column one.
int32_t wide_faults(const std::string& bytes) {
    static ScreenModel model;
    model_start(model, true);
    const std::string clear = "\x1b[2J\x1b[H";
    size_t start = 0;
    while (start < bytes.size()) {
        size_t next = bytes.find(clear, start + 1);
        if (next == std::string::npos) next = bytes.size();
        const std::string piece = bytes.substr(start, next - start);
        model.forty_columns = piece.compare(0, clear.size() + 2, clear + "\x1b#") == 0;
        model_feed(model, piece.data(), static_cast<int32_t>(piece.size()));
        start = next;
    }
    return model.wide_faults;
}

// What the program wrote after the test's last action, up to its next wait: the update
// is one write, so once its first bytes are in, the wait after it ends it.
std::string next_burst(Session& session, size_t before) {
    EXPECT_TRUE(session.wait_for([&](const Screen&) { return session.output().size() > before; }))
        << "nothing came\n"
        << session.screen().dump();
    EXPECT_TRUE(session.wait_for_program_wait()) << "no wait came\n" << session.screen().dump();
    return session.output().substr(before);
}

// At a screen where the program waits: every row double width or none, the text as
// without the marks, the model as the terminal; then a resize signal, and the repaint
// alone on a fresh terminal shows the same, as does the terminal after it.
void check_screen(Play& play, const std::string& what, bool wide) {
    SCOPED_TRACE(what);
    Session& session = play.session();
    const std::string before = session.output();
    const Screen& screen = session.screen();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screen.double_width(row), wide) << "row " << row << "\n" << screen.dump();
    }
    const Rendered unmarked(session, without_marks(before));
    EXPECT_EQ(screen_differences(screen, unmarked.screen, 25, wide ? 40 : 80, false), "") << screen.dump();
    EXPECT_EQ(model_against_terminal(before, screen), "") << screen.dump();

    session.signal(SIGWINCH);
    const std::string repaint = next_burst(session, before.size());
    Rendered repainted(session, std::string(2000, 'z') + "\x1b[H");
    repainted.screen.feed(repaint);
    const Rendered was(session, before);
    EXPECT_EQ(screen_differences(was.screen, repainted.screen), "") << repainted.screen.dump();
    EXPECT_EQ(screen_differences(was.screen, screen), "") << screen.dump();
}

// A whole game of size letter at the menu, checked at every screen where it waits, to
// the exit screen.
void play_checked_game(const std::string& forty_columns, const std::string& letter, int n) {
    const bool wide = forty_columns == "1";
    TempDir dir;
    Play play(game_options(dir, forty_columns));
    ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
    check_screen(play, "title", false);
    play.session().type("");
    ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
    check_screen(play, "menu", wide);
    play.session().type(letter);
    ASSERT_TRUE(play.reach(NAME_PROMPT)) << play.screen().dump();
    check_screen(play, "name prompt", wide);
    play.session().type("Ana");
    for (int turn = 1;; ++turn) {
        ASSERT_TRUE(play.session().wait_for(
            [&](const Screen&) { return play.ends_with(MOVE_PROMPT) || play.ends_with(REPLAY_PROMPT); }, 20000))
            << play.screen().dump();
        const bool over = play.ends_with(REPLAY_PROMPT);
        check_screen(play, over ? "game over" : "player view, turn " + std::to_string(turn), wide);
        // The checks wrote after the prompt: the next tail counts from here.
        play.pass_output();
        if (over) {
            break;
        }
        const std::vector<int> numbers = play.column_numbers(n, play.active_column(n));
        ASSERT_FALSE(numbers.empty()) << play.screen().dump();
        play.session().type(std::to_string(numbers[0]));
    }
    play.session().type("n");
    ASSERT_TRUE(play.reach(SCORES_PAUSE)) << play.screen().dump();
    check_screen(play, "high scores", false);
    play.session().type("");
    ASSERT_TRUE(play.session().wait_for_text("Hvala na igri i dovidjenja !")) << play.screen().dump();
    EXPECT_EQ(play.session().wait_exit(), 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_FALSE(play.screen().double_width(row)) << "exit screen row " << row;
    }
    EXPECT_EQ(model_against_terminal(play.session().output(), play.screen()), "") << play.screen().dump();
    const bool marks = play.session().output().find("\x1b#") != std::string::npos;
    EXPECT_EQ(marks, wide);
    if (wide) {
        EXPECT_EQ(wide_faults(play.session().output()), 0);
    }
}

// The widest board, whose rows come nearest to column 40.
TEST(TerminalRun, WholeGameAtDoubleWidth) { play_checked_game("1", "d", 9); }

TEST(TerminalRun, WholeGameWithDoubleWidthOff) { play_checked_game("0", "a", 6); }

// The computer's view stays while the announcement waits on a clock that never moves.
TEST(TerminalRun, ComputerViewAtDoubleWidth) {
    TempDir dir;
    Play play(game_options(dir, "1", STOPPED_CLOCK));
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    play.session().type(std::to_string(play.column_numbers(6, 1)[0]));
    ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
    ASSERT_TRUE(play.session().wait_for_program_wait(ProgramWait::SLEEP)) << play.screen().dump();
    // The repaint comes from the announcement's wait, not from a read.
    check_screen(play, "computer view", true);
}

TEST(TerminalRun, TheTerminalDecidesWithoutTheVariable) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        bool wide;
    } cases[] = {
        {"xterm", {{"XTERM_VERSION", "XTerm(379)"}}, true},
        {"xterm inside tmux", {{"XTERM_VERSION", "XTerm(379)"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, false},
        {"WezTerm", {{"TERM_PROGRAM", "WezTerm"}}, true},
        {"forced off in Konsole", {{"KONSOLE_VERSION", "230804"}, {"DUKALO_40COL", "0"}}, false},
        {"an unknown terminal", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Options options;
        options.cwd = dir.path();
        options.env = c.env;
        Play play(options);
        play.answer(TITLE_PAUSE, "");
        ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
        EXPECT_EQ(play.screen().double_width(12), c.wide);
        play.session().type("i");
        EXPECT_EQ(play.session().wait_exit(), 0);
    }
}

// ---- A stop and resume, a resize ----

const std::string CTRL_Z = "\x1a";

// Stops the game with Ctrl-Z and continues it as a shell's fg does; returns what the
// game wrote between the key and the stop report.
std::string stop_and_continue(Play& play) {
    Session& session = play.session();
    const size_t before = session.output().size();
    session.send(CTRL_Z);
    EXPECT_TRUE(session.wait_for_text("Stopped")) << session.screen().dump();
    const std::string& out = session.output();
    const size_t report = out.find("[1]+  Stopped", before);
    EXPECT_NE(report, std::string::npos);
    // Junk the game must wipe: the shell's report, its prompt, the typed command.
    session.type("fg");
    return out.substr(before, report - before);
}

// The screen comes back as it was, whatever the shell wrote over it.
void expect_screen_back(Play& play, const Screen& was) {
    Session& session = play.session();
    EXPECT_TRUE(session.wait_for([&](const Screen& now) { return screen_differences(was, now).empty(); }))
        << screen_differences(was, session.screen()) << session.screen().dump();
}

TEST(TerminalRun, StopAndResumeAtABoardView) {
    for (const std::string forty_columns : {"0", "1"}) {
        SCOPED_TRACE("DUKALO_40COL=" + forty_columns);
        TempDir dir;
        Options options = game_options(dir, forty_columns);
        options.job_control = true;
        Play play(options);
        play.start_game("a", "Ana");
        ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
        const Rendered was(play.session(), play.session().output());
        const std::string at_stop = stop_and_continue(play);
        // The terminal left usable before the stop, after the echo of the key: normal
        // attributes, with double-width lines the rows from the cursor down single width,
        // then a new line, then the shell's report (the terminal adds CR before LF).
        const std::string unmark = forty_columns == "1" ? "\x1b"
                                                          "7(\x1b#5\x1b\\[B){24}\x1b#5\x1b"
                                                          "8"
                                                        : "";
        EXPECT_TRUE(std::regex_match(at_stop, std::regex("\\^Z\x1b\\[0m" + unmark + "\r\r\n\r\r\n")))
            << printable(at_stop);
        expect_screen_back(play, was.screen);
        play.pass_output();
        // The game goes on: a pick is taken.
        const int pick = play.column_numbers(6, 1)[0];
        play.session().type(std::to_string(pick));
        ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
        EXPECT_EQ(play.screen().text(1, 10, 4), i4(pick)) << play.screen().dump();
    }
}

TEST(TerminalRun, WhatWasTypedBeforeTheStopStaysTyped) {
    TempDir dir;
    Options options = game_options(dir, "1");
    options.job_control = true;
    Play play(options);
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    // The pick's first character only, then the stop.
    const std::string pick = std::to_string(play.column_numbers(6, 1)[0]);
    play.session().send(pick.substr(0, 1));
    ASSERT_TRUE(play.session().wait_for([&](const Screen& s) { return s.text(22, 4, 1) == pick.substr(0, 1); }));
    const Rendered was(play.session(), play.session().output());
    stop_and_continue(play);
    // Shown again where it was typed, and still part of the line.
    expect_screen_back(play, was.screen);
    play.session().type(pick.substr(1));
    ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
    EXPECT_EQ(play.screen().text(1, 10, 4), i4(std::stoi(pick))) << play.screen().dump();
}

// Ctrl-Z during the announcement's wait: the screen comes back while it still waits.
TEST(TerminalRun, StopAndResumeDuringTheAnnouncement) {
    TempDir dir;
    Options options = game_options(dir, "1", STOPPED_CLOCK);
    options.job_control = true;
    Play play(options);
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    play.session().type(std::to_string(play.column_numbers(6, 1)[0]));
    ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
    ASSERT_TRUE(play.session().wait_for_program_wait(ProgramWait::SLEEP)) << play.screen().dump();
    const Rendered was(play.session(), play.session().output());
    stop_and_continue(play);
    expect_screen_back(play, was.screen);
}

TEST(TerminalRun, AResizeRepaintsAtTheTopLeft) {
    TempDir dir;
    Play play(game_options(dir, "1"));
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    Session& session = play.session();
    const Rendered was(session, session.output());
    const size_t before = session.output().size();
    session.resize(30, 100);
    const std::string repaint = next_burst(session, before);
    // In a taller window the PC screen keeps to the top 25 rows.
    EXPECT_EQ(repaint.rfind("\x1b[1;25r", 0), 0u) << printable(repaint.substr(0, 40));
    Screen fresh(30, 100);
    fresh.feed(std::string(3000, 'z'));
    fresh.feed(repaint);
    EXPECT_EQ(screen_differences(was.screen, fresh), "") << fresh.dump();
    EXPECT_EQ(screen_differences(was.screen, session.screen()), "") << session.screen().dump();
    play.pass_output();
    const int pick = play.column_numbers(6, 1)[0];
    session.type(std::to_string(pick));
    ASSERT_TRUE(session.wait_for_text("Biram:")) << session.screen().dump();
    EXPECT_EQ(session.screen().text(1, 10, 4), i4(pick)) << session.screen().dump();
}

// ---- A window smaller than the PC screen ----

Options window_of(const TempDir& dir, int rows, int cols) {
    Options options;
    options.cwd = dir.path();
    options.rows = rows;
    options.cols = cols;
    options.signal_waits = true;
    return options;
}

// Waiting at the title's pause: Enter, then i at the menu, and the program ends normally.
void leave_from_title(Play& play) {
    play.session().type("");
    play.answer(MENU_PROMPT, "i");
    EXPECT_EQ(play.session().wait_exit(), 0);
}

TEST(TerminalRun, SmallWindowWaitsForAResizeOrEnter) {
    for (const bool resize : {true, false}) {
        SCOPED_TRACE(resize ? "resized" : "Enter");
        TempDir dir;
        Play play(window_of(dir, 20, 60));
        Session& session = play.session();
        ASSERT_TRUE(session.wait_for_text("60 x 20")) << session.screen().dump();
        EXPECT_TRUE(session.screen().contains("80 x 25")) << session.screen().dump();
        ASSERT_TRUE(session.wait_for_program_wait(ProgramWait::KEYBOARD)) << session.screen().dump();
        EXPECT_FALSE(session.screen().contains("ENTER ...")) << "the title waits for the window";
        if (resize) {
            session.resize(25, 80);
        } else {
            session.type("");
        }
        ASSERT_TRUE(play.reach(TITLE_PAUSE)) << session.screen().dump();
        EXPECT_TRUE(session.screen().contains("Pritisni ENTER ...")) << session.screen().dump();
        leave_from_title(play);
    }
}

// The notice takes as many rows as the window needs, broken between words only, in
// English as in Croatian.
TEST(TerminalRun, SmallWindowNoticeBreaksBetweenWords) {
    const struct {
        int rows;
        int cols;
        bool english;
    } windows[] = {{20, 60, false}, {24, 33, false}, {25, 79, false}, {10, 120, false}, {24, 33, true}, {20, 60, true}};
    for (const auto& window : windows) {
        const std::string size = std::to_string(window.cols) + " x " + std::to_string(window.rows);
        SCOPED_TRACE(size + (window.english ? " in English" : ""));
        const std::string notice =
            window.english
                ? "The window has " + size +
                      " characters and the game needs 80 x 25: enlarge the window or press ENTER."
                : "Prozor ima " + size + " znakova, a igra treba 80 x 25: povecaj prozor ili pritisni ENTER.";
        TempDir dir;
        Options options = window_of(dir, window.rows, window.cols);
        if (window.english) {
            options.env.emplace_back("LANG", "en_US.UTF-8");
        }
        Play play(options);
        Session& session = play.session();
        ASSERT_TRUE(session.wait_for_text("ENTER.")) << session.screen().dump();
        std::string shown;
        int row = 1;
        for (; row <= window.rows && session.screen().row_text(row).find_first_not_of(' ') != std::string::npos;
             ++row) {
            const std::string text = session.screen().row_text(row);
            const size_t end = text.find_last_not_of(' ') + 1;
            EXPECT_LT(end, static_cast<size_t>(window.cols)) << "row " << row << " fills the window";
            shown += (shown.empty() ? "" : " ") + text.substr(0, end);
        }
        // A word broken across two rows would come back with a blank inside it.
        EXPECT_EQ(shown, notice) << session.screen().dump();
        EXPECT_GT(row - 1, window.cols < 80 ? 1 : 0) << session.screen().dump();
        session.type("");
        ASSERT_TRUE(play.reach(TITLE_PAUSE)) << session.screen().dump();
        leave_from_title(play);
    }
}

// A small window first asks the terminal for the PC's size (at least, on both sides),
// after the 25-row region of a taller one. A terminal that answers by resizing gets no
// notice and the title at once; one that does not answer gets the notice after the request.
TEST(TerminalRun, SmallWindowAsksForThePcSizeFirst) {
    const struct {
        int rows;
        int cols;
        std::string first;  // the output's first bytes: the request
    } windows[] = {{24, 80, "\x1b[8;25;80t"}, {20, 100, "\x1b[8;25;100t"}, {30, 60, "\x1b[1;25r\x1b[8;30;80t"}};
    for (const auto& window : windows) {
        for (const bool answered : {true, false}) {
            SCOPED_TRACE(std::to_string(window.rows) + " x " + std::to_string(window.cols) +
                         (answered ? ", answered" : ", not answered"));
            TempDir dir;
            Play play(window_of(dir, window.rows, window.cols));
            Session& session = play.session();
            ASSERT_TRUE(session.wait_for([&](const Screen&) { return session.output().find(window.first) == 0; }))
                << printable(session.output());
            if (answered) {
                session.resize(window.rows > 25 ? window.rows : 25, window.cols > 80 ? window.cols : 80);
            } else {
                ASSERT_TRUE(session.wait_for_text("ENTER.")) << session.screen().dump();
                EXPECT_EQ(session.output().find("Prozor ima"), window.first.size()) << printable(session.output());
                session.type("");
            }
            ASSERT_TRUE(play.reach(TITLE_PAUSE)) << session.screen().dump();
            EXPECT_EQ(session.output().find("Prozor ima") == std::string::npos, answered)
                << printable(session.output());
            if (answered) {
                // The title's clear comes right after the request: nothing drawn again.
                EXPECT_EQ(session.output().substr(window.first.size(), 11), "\x1b[2J\x1b[H\x1b[0m")
                    << printable(session.output());
            }
            leave_from_title(play);
        }
    }
}

// Where TERM names no terminal (the PC's way, with its driver), no request is sent.
TEST(TerminalRun, SmallWindowWithoutTermGetsNoRequest) {
    TempDir dir;
    put_file(dir.path() + "/c:\\config.sys", "DEVICE=C:\\DOS\\ANSI.SYS\r\n");
    Options options = window_of(dir, 24, 80);
    options.env = {{"TERM", ENV_UNSET}};
    Play play(options);
    ASSERT_TRUE(play.session().wait_for_text("ENTER.")) << play.screen().dump();
    EXPECT_EQ(play.session().output().find("Prozor ima"), 0u) << printable(play.session().output());
    play.session().type("");
    ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
    leave_from_title(play);
}

TEST(TerminalRun, NoNoticeInAWindowLargeEnough) {
    TempDir dir;
    Play play(window_of(dir, 30, 100));
    ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
    EXPECT_EQ(play.session().output().find("80 x 25"), std::string::npos);
    leave_from_title(play);
}

// Nothing reaches the terminal before the first screen: the output begins with the
// title's clear.
TEST(TerminalRun, TheFirstBytesAreTheFirstScreen) {
    TempDir dir;
    Options options;
    options.cwd = dir.path();
    Play play(options);
    ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
    const std::string& out = play.session().output();
    EXPECT_EQ(out.substr(0, 11), "\x1b[2J\x1b[H\x1b[0m") << printable(out.substr(0, 40));
    leave_from_title(play);
}

// A resize that makes only one of the two sides large enough keeps the game waiting;
// the other side too, and it goes on at once.
TEST(TerminalRun, SmallWindowWaitsUntilBothSidesAreLargeEnough) {
    struct Step {
        int rows;
        int cols;
    };
    for (const Step half : {Step{25, 60}, Step{20, 80}}) {
        SCOPED_TRACE(std::to_string(half.rows) + " x " + std::to_string(half.cols));
        TempDir dir;
        Play play(window_of(dir, 20, 60));
        Session& session = play.session();
        ASSERT_TRUE(session.wait_for_text("60 x 20")) << session.screen().dump();
        const size_t before = session.output().size();
        session.resize(half.rows, half.cols);
        // The program answers the resize by drawing its screen again, and still waits.
        ASSERT_TRUE(session.wait_for([&](const Screen&) { return session.output().size() > before; }));
        ASSERT_TRUE(session.wait_for_program_wait(ProgramWait::KEYBOARD)) << session.screen().dump();
        EXPECT_EQ(session.output().find("Pritisni ENTER"), std::string::npos) << session.screen().dump();
        session.resize(25, 80);
        ASSERT_TRUE(play.reach(TITLE_PAUSE)) << session.screen().dump();
        leave_from_title(play);
    }
}

}  // namespace
