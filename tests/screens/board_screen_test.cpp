// Both views of the board screen as the user sees them: header, borders, cells,
// the active line's bar, the row ends and where the cursor is left.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_screen.hpp"
#include "harness/capture.hpp"
#include "harness/rendered.hpp"
#include "harness/screen.hpp"
#include "io/terminal.hpp"
#include "screens/board_screen.hpp"

namespace {

struct ViewCase {
    int32_t n;
    int32_t seed;
    int32_t line;  // the active column of the player view and the active row of the computer view
    std::vector<std::pair<int32_t, int32_t>> taken;
};

// Each active line holds an empty corner or a taken cell, so the bar has to run through blanks.
const ViewCase VIEW_CASES[] = {
    {6, 17, 1, {{3, 1}, {1, 4}}},
    {6, 42, 6, {{6, 2}, {2, 6}}},
    {9, 5, 9, {{4, 9}, {9, 3}}},
    {9, 33, 4, {{4, 4}, {2, 4}, {4, 7}}},
};

const Field<8> NAME = field_of<8>("ANA");
constexpr int32_t PLAYER_POINTS = 12;
constexpr int32_t COMPUTER_POINTS = -7;
const std::string HEADER_TEXT = "ANA     :  12    JA:  -7" + std::string(15, ' ');

std::string label(const ViewCase& k) { return "N=" + std::to_string(k.n) + " line=" + std::to_string(k.line); }

void expect_header(const Screen& s, int first_bar, int last_bar) {
    EXPECT_EQ(s.text(1, 1, 39), HEADER_TEXT);
    EXPECT_EQ(s.cell(1, 40).text, MARK) << "the header ends at column 39";
    expect_bar(s, 1, 1, 39, first_bar, last_bar);
}

// Row 2 and row 2N+3: ═ in the odd columns up to 4N-1; only the top one has the two trailing
// blanks. at_4n: what column 4N of the bottom border holds, the next record's control blank or nothing.
void expect_border(const Screen& s, int row, int32_t n, bool top, const std::string& at_4n = MARK) {
    for (int col = 1; col <= 4 * n - 1; ++col) {
        EXPECT_EQ(s.cell(row, col).text, col % 2 == 1 ? BORDER_GLYPH : " ") << "row " << row << " col " << col;
        EXPECT_TRUE(is_plain(s.cell(row, col))) << "row " << row << " col " << col;
    }
    if (top) {
        EXPECT_EQ(s.text(row, 4 * n, 2), "  ");
        EXPECT_EQ(s.cell(row, 4 * n + 2).text, MARK);
    } else {
        EXPECT_EQ(s.cell(row, 4 * n).text, at_4n);
    }
}

void expect_cells(const Screen& s, const Board& board, int32_t n, int32_t i) {
    const int row = 2 * i + 1;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t v = cell(board, i, j);
        const std::string shown = v == EMPTY_CELL ? "   " : i2(v) + " ";
        EXPECT_EQ(s.text(row, 4 * j - 3, 3), shown) << "cell (" << i << ", " << j << ")";
        EXPECT_EQ(s.cell(row, 4 * j).text, " ") << "after cell (" << i << ", " << j << ")";
    }
}

void expect_cursor_after_bottom_border(const Screen& s, int32_t n) {
    EXPECT_EQ(s.cursor_row(), 2 * n + 3);
    EXPECT_EQ(s.cursor_col(), 4 * n);
    EXPECT_TRUE(terminal_state().no_advance_pending);
    EXPECT_EQ(s.row_text(2 * n + 4), std::string(80, 'x')) << "nothing below the bottom border";
}

TEST(BoardScreen, PlayerViewShowsTheBoardWithTheActiveColumnAsOneBar) {
    for (const ViewCase& k : VIEW_CASES) {
        SCOPED_TRACE(label(k));
        const Board board = dealt_board(k.n, k.seed, k.taken);
        Screen s(25, 80);
        cover_with_marks(s);
        render_onto(s, [&] { draw_player_view(board, k.line, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME); });

        expect_header(s, 1, 13);
        expect_border(s, 2, k.n, true);
        const int first = 4 * k.line - 3;
        const int last = 4 * k.line - 1;
        for (int32_t i = 1; i <= k.n; ++i) {
            expect_cells(s, board, k.n, i);
            for (int row : {2 * i + 1, 2 * i + 2}) {
                if (row == 2 * i + 2) {
                    EXPECT_EQ(s.text(row, 1, 4 * k.n + 1), std::string(static_cast<size_t>(4 * k.n + 1), ' '))
                        << "gap row " << row;
                }
                // Both row kinds end with two blanks in columns 4N and 4N+1.
                EXPECT_EQ(s.text(row, 4 * k.n, 2), "  ") << "row " << row;
                EXPECT_EQ(s.cell(row, 4 * k.n + 2).text, MARK) << "row " << row;
                expect_bar(s, row, 1, 4 * k.n + 1, first, last);
            }
        }
        expect_border(s, 2 * k.n + 3, k.n, false);
        expect_cursor_after_bottom_border(s, k.n);
    }
}

TEST(BoardScreen, ComputerViewShowsTheActiveRowAsOneBarAndWipesThePlayersBar) {
    for (const ViewCase& k : VIEW_CASES) {
        SCOPED_TRACE(label(k));
        const Board board = dealt_board(k.n, k.seed, k.taken);
        // The player's column differs from the row so that its bar, if left over, would show.
        const int32_t player_column = k.line == 1 ? k.n : 1;
        Screen s(25, 80);
        cover_with_marks(s);
        render_onto(s, [&] {
            draw_player_view(board, player_column, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME);
            draw_computer_view(board, k.line, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME);
        });

        expect_header(s, 18, 24);
        expect_border(s, 2, k.n, true);
        for (int32_t i = 1; i <= k.n; ++i) {
            const int row = 2 * i + 1;
            expect_cells(s, board, k.n, i);
            // Columns 1 to 4N in the row's attributes, then the reset and a normal blank.
            expect_bar(s, row, 1, 4 * k.n + 1, 1, i == k.line ? 4 * k.n : 0);
            EXPECT_EQ(s.cell(row, 4 * k.n + 1).text, " ");
            EXPECT_EQ(s.cell(row, 4 * k.n + 2).text, MARK) << "row " << row;

            const int gap = 2 * i + 2;
            EXPECT_EQ(s.text(gap, 1, 36), blanks(36)) << "gap row " << gap;
            expect_bar(s, gap, 1, 36, 1, 0);
            EXPECT_EQ(s.cell(gap, 38).text, MARK) << "gap row " << gap;
        }
        // The player view's bottom border, redrawn, keeps the blank the header record left after it.
        expect_border(s, 2 * k.n + 3, k.n, false, " ");
        expect_cursor_after_bottom_border(s, k.n);
    }
}

TEST(BoardScreen, HeaderTailGoesOutAsZeroBytes) {
    const Board board = dealt_board(6, 17);
    for (int view = 0; view < 2; ++view) {
        Capture capture("", ConsoleMode::RAW);
        if (view == 0) {
            draw_player_view(board, 1, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME);
        } else {
            draw_computer_view(board, 1, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME);
        }
        const std::string raw = capture.output();
        const std::string header_end =
            "  -7" + std::string(view == 0 ? "" : "\x1b[0m") + std::string(15, '\0') + "\r\n";
        EXPECT_NE(raw.find(header_end), std::string::npos) << "view " << view;
    }
}

TEST(BoardScreen, ViewStartsAtTheTopLeftWhereverTheCursorWas) {
    const Board board = dealt_board(6, 42);
    Screen s(25, 80);
    cover_with_marks(s);
    render_onto(s, [&] {
        // A no-advance record left at row 23: the header's control blank lands just after it.
        write_record({" ", ESC "[23;10Hzz", NO_ADVANCE});
        draw_player_view(board, 2, Points{PLAYER_POINTS, COMPUTER_POINTS}, NAME);
    });
    EXPECT_EQ(s.text(23, 10, 4), "zz x");
    EXPECT_EQ(s.text(1, 1, 39), HEADER_TEXT);
    EXPECT_EQ(s.cell(2, 1).text, BORDER_GLYPH);
    expect_cursor_after_bottom_border(s, 6);
}

}  // namespace
