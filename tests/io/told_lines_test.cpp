// The reader's lines: pieces joined into lines of at most 40 cells, broken between
// pieces, each line ended by CR LF; a question with the typing right after it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "harness/capture.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

std::string built(Layout layout) {
    Record record;
    build_record(layout, record);
    return std::string(record.bytes, static_cast<size_t>(record.length));
}

TEST(ToldLines, WholeNumbersTakeTheirOwnWidth) {
    EXPECT_EQ(built({whole(0)}), "0");
    EXPECT_EQ(built({whole(7)}), "7");
    EXPECT_EQ(built({whole(-4)}), "-4");
    EXPECT_EQ(built({whole(10)}), "10");
    EXPECT_EQ(built({whole(-999)}), "-999");
    EXPECT_EQ(built({whole(INT_MAX)}), "2147483647");
    EXPECT_EQ(built({whole(INT_MIN)}), "-2147483648");
}

struct PiecesCase {
    const char* what;
    std::vector<std::string> pieces;
    std::string told;
};

TEST(ToldLines, PiecesBreakIntoLinesOfFortyCells) {
    const std::string thirty_nine(39, 'x');
    const PiecesCase cases[] = {
        {"one piece", {"Tvoj stupac 3:"}, "Tvoj stupac 3:\r\n"},
        {"pieces on one line", {"redak 1: 4, ", "redak 3: -2."}, "redak 1: 4, redak 3: -2.\r\n"},
        {"exactly forty", {thirty_nine, "."}, thirty_nine + ".\r\n"},
        // The blanks between the pieces go with the break.
        {"one cell over", {thirty_nine, ", ", "y."}, thirty_nine + ",\r\ny.\r\n"},
        {"a break drops the blanks the next line begins with", {thirty_nine, "x", "   z"}, thirty_nine + "x\r\nz\r\n"},
        {"a piece longer than a line is cut", {std::string(45, 'w')}, std::string(40, 'w') + "\r\n"},
    };
    for (const PiecesCase& c : cases) {
        SCOPED_TRACE(c.what);
        Capture capture("", ConsoleMode::RAW);
        terminal_reset();
        for (const std::string& piece : c.pieces) {
            tell_piece({Text(piece.data(), static_cast<int32_t>(piece.size()))});
        }
        tell_end();
        // Nothing is pending: another end says nothing.
        tell_end();
        EXPECT_EQ(capture.output(), c.told);
    }
}

TEST(ToldLines, AQuestionKeepsItsLineForTheTyping) {
    Capture capture("7\n", ConsoleMode::RAW);
    terminal_reset();
    tell_piece({"Bodovi: ti 5,"});
    tell_question({"Tvoj broj?", " "});
    Field<2> typed;
    read_field(2, typed);
    tell_line({"7 nije u tvom stupcu."});
    // The line being told ends before the question; no line end before or after the read.
    EXPECT_EQ(capture.output(), "Bodovi: ti 5,\r\nTvoj broj? 7 nije u tvom stupcu.\r\n");
    EXPECT_EQ(std::string(typed.bytes, 2), "7 ");
    EXPECT_FALSE(terminal_state().wrote_since_read);
}

struct PauseCase {
    const char* typed;
    char key;
};

TEST(ToldLines, ThePauseGivesTheOneCharacterTyped) {
    // A longer line is for the command interpreter, which no COMSPEC names here.
    const PauseCase cases[] = {{"\n", ' '}, {"?\n", '?'}, {"? \n", '?'}, {"x\n", 'x'}, {"ab\n", ' '}};
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Capture capture(c.typed, ConsoleMode::RAW);
        terminal_reset();
        EXPECT_EQ(tell_pause({"Pritisni ENTER ...", " "}), c.key);
        EXPECT_EQ(capture.output(), "Pritisni ENTER ... ");
    }
}

}  // namespace
