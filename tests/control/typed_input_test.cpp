// Keys typed while the program is busy, and what the program shows of typed bytes
// itself: typed ahead they wait unseen and show in the next read's entry, as on the
// PC; nothing typed reaches the terminal as a control from the program; an end of
// input typed ahead stays one.
#include <gtest/gtest.h>

#include <string>

#include "control/play.hpp"

namespace {

// The real clock: the announcement waits one to two seconds, time enough to type.
Options real_clock(const TempDir& dir) {
    Options options;
    options.cwd = dir.path();
    return options;
}

// Through to the computer's announcement, which shows while the keys are typed.
void reach_the_announcement(Play& play) {
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    play.session().type(std::to_string(play.column_numbers(6, play.active_column(6))[0]));
    ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
}

bool output_ends_with(const Session& session, const std::string& tail) {
    const std::string& out = session.output();
    return out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(TypedInput, KeysTypedDuringTheComputersTurnShowInTheNextEntry) {
    TempDir dir;
    Play play(real_clock(dir));
    reach_the_announcement(play);
    Session& session = play.session();
    const size_t typed_at = session.output().size();
    session.send("xy");
    // The next prompt, with the keys shown in its entry as if typed there.
    ASSERT_TRUE(session.wait_for([&](const Screen&) { return output_ends_with(session, MOVE_PROMPT + "xy"); }, 10000))
        << printable(session.output().substr(typed_at)) << session.screen().dump();
    const std::string meanwhile = session.output().substr(typed_at);
    EXPECT_EQ(meanwhile.find("xy"), meanwhile.size() - 2) << "echoed before the read: " << printable(meanwhile);
    EXPECT_EQ(play.screen().text(22, 3, 3), ">xy") << play.screen().dump();
    EXPECT_EQ(play.screen().text(22, 16, 15), std::string(15, ' ')) << play.screen().dump();
    EXPECT_EQ(play.screen().cursor_row(), 22);
    EXPECT_EQ(play.screen().cursor_col(), 6);
    // Enter submits them: not a pick, so the entry is asked again, wiped.
    play.pass_output();
    session.type("");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    EXPECT_EQ(play.screen().text(22, 3, 6), ">     ") << play.screen().dump();
    const int pick = play.column_numbers(6, play.active_column(6))[0];
    session.type(std::to_string(pick));
    // The game goes on with the pick.
    ASSERT_TRUE(session.wait_for_text("Biram:")) << play.screen().dump();
}

// The move entry shows the text, of as many columns, with the cursor after it.
bool entry_shows(const Screen& screen, const std::string& text, int columns) {
    return screen.text(22, 3, 5) == ">" + text + std::string(static_cast<size_t>(4 - columns), ' ') &&
           screen.cursor_row() == 22 && screen.cursor_col() == 4 + columns;
}

// Keys typed ahead are taken back as keys typed in the entry are: Backspace one
// character (a UTF-8 one whole), the kill key all of them.
TEST(TypedInput, KeysTypedAheadAreTakenBack) {
    TempDir dir;
    Play play(real_clock(dir));
    reach_the_announcement(play);
    Session& session = play.session();
    session.send("9\xc3\xa9x");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "9\xc3\xa9x", 3); }, 10000))
        << session.screen().dump();
    session.send("\x7f");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "9\xc3\xa9", 2); }))
        << session.screen().dump();
    session.send("\x7f");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "9", 1); })) << session.screen().dump();
    session.send("ab\x15");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "", 0); })) << session.screen().dump();
    play.pass_output();
    const int pick = play.column_numbers(6, play.active_column(6))[0];
    session.type(std::to_string(pick));
    // The pick alone was taken: the game goes on.
    ASSERT_TRUE(session.wait_for_text("Biram:")) << session.screen().dump();
}

// After a resize the line typed so far is shown again by the program, and Backspace
// still takes it back.
TEST(TypedInput, TheLineShownAgainAfterAResizeIsTakenBack) {
    TempDir dir;
    Play play(real_clock(dir));
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    Session& session = play.session();
    session.send("x");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "x", 1); })) << session.screen().dump();
    const size_t resized_at = session.output().size();
    session.resize(25, 81);
    ASSERT_TRUE(session.wait_for([&](const Screen& s) {
        return session.output().size() > resized_at && output_ends_with(session, "x") && entry_shows(s, "x", 1);
    })) << session.screen().dump();
    session.send("\x7f");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return entry_shows(s, "", 0); })) << session.screen().dump();
    session.type(std::to_string(play.column_numbers(6, 1)[0]));
    ASSERT_TRUE(session.wait_for_text("Biram:")) << session.screen().dump();
}

// An Enter among the keys typed ahead ends the read that takes them; what follows it
// waits for the next read.
TEST(TypedInput, AnEnterTypedAheadEndsTheReadThatTakesIt) {
    TempDir dir;
    Play play(real_clock(dir));
    reach_the_announcement(play);
    Session& session = play.session();
    const size_t typed_at = session.output().size();
    session.send("x\ry");
    ASSERT_TRUE(session.wait_for([&](const Screen&) { return output_ends_with(session, MOVE_PROMPT + "y"); }, 10000))
        << printable(session.output().substr(typed_at)) << session.screen().dump();
    const std::string meanwhile = session.output().substr(typed_at);
    // The first entry shows x and its Enter, the one asked again shows y.
    const size_t first = meanwhile.find(MOVE_PROMPT + "x\r\r\n");
    ASSERT_NE(first, std::string::npos) << printable(meanwhile);
    EXPECT_EQ(meanwhile.find('x'), first + MOVE_PROMPT.size()) << printable(meanwhile);
    EXPECT_EQ(play.screen().text(22, 3, 3), ">y ") << play.screen().dump();
    play.pass_output();
    session.type("");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
}

// Typed C1 controls, a BEL and invalid UTF-8, shown again after a resize: the program's
// echo holds stand-ins, and the terminal's colours stay the screen's.
TEST(TypedInput, TheLineShownAgainAfterAResizeHoldsNoControl) {
    TempDir dir;
    Play play(real_clock(dir));
    play.answer(TITLE_PAUSE, "");
    ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
    Session& session = play.session();
    session.send(
        "\xc2\x9d"
        "0;X\x07\x9b"
        "31m");
    // The terminal's own echo of the typed line has come.
    ASSERT_TRUE(session.wait_for([&](const Screen&) { return output_ends_with(session, "31m"); }));
    const size_t resized_at = session.output().size();
    session.resize(25, 81);
    ASSERT_TRUE(session.wait_for([&](const Screen&) {
        return session.output().size() > resized_at && output_ends_with(session, "31m");
    })) << session.screen().dump();
    const std::string repaint = session.output().substr(resized_at);
    for (const std::string control : {"\x07", "\x9b", "\xc2\x9d", "\x1b]"}) {
        EXPECT_EQ(repaint.find(control), std::string::npos) << printable(repaint);
    }
    Screen fresh(25, 81);
    fresh.feed(repaint);
    EXPECT_EQ(fresh.text(20, 8, 10), "?0;X^G?31m") << fresh.dump();
    for (int col = 8; col < 18; ++col) {
        EXPECT_EQ(fresh.cell(20, col).fg, fresh.cell(20, 4).fg) << "column " << col << "\n" << fresh.dump();
    }
    // Not an answer: the menu asks again, in its own colours.
    session.type("");
    ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
    fresh.feed(session.output().substr(resized_at + repaint.size()));
    EXPECT_EQ(fresh.cell(20, 8).fg, fresh.cell(20, 4).fg) << fresh.dump();
    session.type("i");
    EXPECT_EQ(session.wait_exit(), 0);
}

// A Ctrl-D typed while the program cannot write (the terminal's output stopped with
// Ctrl-S) and a resize before its next read: the end of input still ends the program.
TEST(TypedInput, AnEndOfInputTypedAheadOfARepaintEndsTheProgram) {
    TempDir dir;
    Play play(real_clock(dir));
    play.answer(TITLE_PAUSE, "");
    ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
    Session& session = play.session();
    session.send("\x13");
    session.type("q");
    session.send("\x04");
    session.resize(26, 80);
    session.send("\x11");
    EXPECT_EQ(session.wait_exit(), 1) << printable(session.output()) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("F6501")) << session.screen().dump();
}

}  // namespace
