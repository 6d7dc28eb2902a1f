// The move prompt and its reading of typed lines, and the computer's announcement on row 22.
#include <gtest/gtest.h>

#include <string>

#include "game_screen.hpp"
#include "harness/capture.hpp"
#include "harness/rendered.hpp"
#include "harness/screen.hpp"
#include "io/terminal.hpp"
#include "screens/board_screen.hpp"
#include "screens/move_entry.hpp"

namespace {

// The five blanks wipe columns 4 to 8 of an earlier entry; the second positioning and ">" then
// leave the cursor in column 4, where typing starts.
const std::string PROMPT = "\x1b[22;3H>     \x1b[22;3H>";

// The search resumes one character after each hit, so overlapping matches count too.
int count_of(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

// typed is the whole input, entry the value of its first accepted line, and prompts one more than
// the refused lines before it.
struct EntryCase {
    const char* typed;
    int32_t entry;
    int prompts;
};

// Only the start of a line decides: "75" gives 7 and "-9x" gives -9, while a leading blank or
// plus, or a minus without a digit right after it, is refused.
TEST(MoveEntry, TypedLinesAndTheirEntries) {
    const EntryCase cases[] = {
        {"7\n", 7, 1},
        {"75\n", 7, 1},
        {"0\n", 0, 1},
        {"9\n", 9, 1},  // not compared with the Board here
        {"-4\n", -4, 1},
        {"-0\n", 0, 1},
        {"-9x\n", -9, 1},
        {"i\n", QUIT_ENTRY, 1},
        {"I\n", QUIT_ENTRY, 1},
        {"ide kuci\n", QUIT_ENTRY, 1},
        {"I7\n", QUIT_ENTRY, 1},
        // Refused lines bring the prompt back; the valid line after them ends it.
        {"-\n3\n", 3, 2},
        {" 5\n6\n", 6, 2},
        {"+3\n-2\n", -2, 2},
        {"a\ni\n", QUIT_ENTRY, 2},
        {"x7\n1\n", 1, 2},
        {"\n8\n", 8, 2},
        {"--\n-a\n- 4\n4\n", 4, 4},
        {"j\nd\n\n+\n-1\n", -1, 5},
    };
    for (const EntryCase& k : cases) {
        SCOPED_TRACE(std::string("typed: ") + k.typed);
        Capture capture(k.typed, ConsoleMode::RAW);
        int32_t entry = -100;
        entry = enter_move();
        EXPECT_EQ(entry, k.entry);
        // "--", "-a" and "- 4" are refused before "4" is taken, so that case shows four prompts
        // from a single call.
        EXPECT_EQ(count_of(capture.output(), PROMPT), k.prompts);
    }
}

TEST(MoveEntry, RepeatedPromptStartsWithoutALineAdvance) {
    Capture capture("q\n5\n", ConsoleMode::RAW);
    int32_t entry = 0;
    entry = enter_move();
    EXPECT_EQ(entry, 5);
    // The first record of the program and the first after a read both drop their control blank.
    EXPECT_EQ(capture.output(), PROMPT + PROMPT);
}

TEST(MoveEntry, EachLineIsReadAfresh) {
    // A lone minus after -5 must not see the 5 left from the line before.
    Capture capture("-5\n-\n2\n", ConsoleMode::RAW);
    int32_t first = 0;
    int32_t second = 0;
    first = enter_move();
    second = enter_move();
    EXPECT_EQ(first, -5);
    EXPECT_EQ(second, 2);
    // One prompt for -5, then two in the second call, because the lone minus is refused before 2
    // is read.
    EXPECT_EQ(count_of(capture.output(), PROMPT), 3);
}

// The refused "a" uses up the input, so the next read meets its end. EXPECT_EXIT runs the block in
// a child process and matches the message against its stderr, so the exit does not end the tests.
TEST(MoveEntry, EndOfInputEndsTheProgramInsteadOfAskingForEver) {
    EXPECT_EXIT(
        {
            Capture capture("a\n");
            (void)enter_move();
        },
        ::testing::ExitedWithCode(1), "run-time error");
}

TEST(MoveEntry, PromptAfterThePlayerViewStandsOnRow22) {
    // The bottom border stands on row 2n+3: row 15 for 6, and row 21 for 9, directly above the
    // prompt.
    for (const int32_t n : {6, 9}) {
        SCOPED_TRACE("N=" + std::to_string(n));
        const Board board = dealt_board(n, 11);
        Screen s(25, 80);
        cover_with_marks(s);
        int32_t entry = 0;
        render_onto(
            s,
            [&] {
                // The view is drawn in the same run, so the prompt is not the first record and its
                // control blank does get written.
                draw_player_view(board, 1, Points{0, 0}, field_of<8>("ANA"));
                entry = enter_move();
            },
            "5\n");
        EXPECT_EQ(entry, 5);
        // Its control blank lands just after the bottom border.
        EXPECT_EQ(s.cell(2 * n + 3, 4 * n).text, " ");
        EXPECT_EQ(s.cell(2 * n + 3, 4 * n + 1).text, MARK);
        // The marks left in columns 2 and 9 show that the prompt touches columns 3 to 8 only.
        EXPECT_EQ(s.text(22, 2, 8), "x>     x");
        EXPECT_TRUE(is_plain(s.cell(22, 3)));
        EXPECT_EQ(s.cursor_row(), 22);
        EXPECT_EQ(s.cursor_col(), 4);
    }
}

TEST(Announcement, BrightRedOnRow22ThenWiped) {
    const int32_t n = 6;
    const Board board = dealt_board(n, 11);
    Screen s(25, 80);
    cover_with_marks(s);
    Capture capture;
    draw_player_view(board, 1, Points{0, 0}, field_of<8>("ANA"));
    draw_computer_view(board, 3, Points{0, 0}, field_of<8>("ANA"));
    announce_pick(-7);
    const std::string out = capture.output();

    // Nine blanks from column 16 cover exactly the nine characters of "Biram: -7", columns 16 to
    // 24.
    const std::string erase = "\x1b[0;37m\x1b[22;16H         ";
    const size_t erase_at = out.find(erase);
    ASSERT_NE(erase_at, std::string::npos);
    // The erase record makes its line advance first, from row 22 down to row 23.
    EXPECT_EQ(out.substr(erase_at - 2, 2), "\r\n");
    EXPECT_EQ(erase_at + erase.size(), out.size()) << "the erase is the last record";

    // Splitting the output at the erase lets the screen be checked while the announcement still
    // stands, and again after the wipe.
    s.feed(out.substr(0, erase_at));
    EXPECT_EQ(s.cell(2 * n + 3, 4 * n).text, " ") << "control blank after the bottom border";
    EXPECT_EQ(s.text(22, 15, 11), "xBiram: -7x");
    for (int col = 16; col <= 24; ++col) {
        const Cell c = s.cell(22, col);
        EXPECT_TRUE(c.bold && c.fg == 1 && !c.reverse && c.bg == -1) << "column " << col;
    }

    s.feed(out.substr(erase_at));
    EXPECT_EQ(s.text(22, 15, 11), "x         x");
    for (int col = 16; col <= 24; ++col) {
        const Cell c = s.cell(22, col);
        // The erase sets colour 37 explicitly, so its blanks carry foreground 7 and not the
        // default -1.
        EXPECT_TRUE(!c.bold && c.fg == 7 && !c.reverse && c.bg == -1) << "column " << col;
    }
    // The line advance only passed through row 23; nothing was written there.
    EXPECT_EQ(s.row_text(23), std::string(80, 'x'));
    EXPECT_EQ(s.cursor_row(), 22);
    EXPECT_EQ(s.cursor_col(), 25);
    EXPECT_FALSE(terminal_state().no_advance_pending);
}

}  // namespace
