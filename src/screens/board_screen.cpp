#include "screens/board_screen.hpp"

#include "io/language.hpp"
#include "io/terminal.hpp"

namespace {

// The active line and the mover's side of the header: reverse video, blue on cyan.
constexpr Text HIGHLIGHT = ESC "[7;46;34m";
constexpr Text NORMAL = ESC "[0m";
constexpr Text NOTHING = "";
// Zero bytes: the console shows each as a blank, which clears the header up to column 39.
constexpr Field<15> HEADER_TAIL{};
constexpr Field<1> BORDER = padded<1>("\xCD");
// Wipes a gap row, the player view's highlighted segment included.
constexpr Field<36> GAP_FILLER = padded<36>("");
// The computer's side of the header, before its points.
constexpr Field<7> COMPUTER_LABEL = padded<7>("    JA:");
constexpr Field<3> COMPUTER_NAME = padded<3>("JA:");

// The control blank of every record after the first is what spaces the border characters.
void draw_border(int32_t n) {
    for (int32_t k = 1; k <= 2 * n; ++k) {
        write_record({" ", BORDER, NO_ADVANCE});
    }
}

// One cell of a Board row: three columns after the record's control blank, between the texts.
void draw_cell(int32_t v, Text before, Text after) {
    if (v == EMPTY_CELL) {
        write_record({" ", before, "   ", after, NO_ADVANCE});
    } else {
        write_record({" ", before, iw(2, v), " ", after, NO_ADVANCE});
    }
}

// The reader's texts (English in po/en.po).
constexpr Text YOUR_COLUMN = "Tvoj stupac ";
constexpr Text COLUMN_EMPTY = " je prazan.";
constexpr Text ROW = "redak ";
constexpr Text POINTS = "Bodovi: ti ";
constexpr Text PC_POINTS = ", PC ";
constexpr Text PC_ROW = "Redak PC-a ";
constexpr Text BOARD_BY_COLUMNS = "Ploca po stupcima:";
constexpr Text COLUMN = "Stupac ";
constexpr Text YOURS = " (tvoj)";
constexpr Text EMPTY = "prazno";

// ", " between the items of a told list, "." after the last.
Text item_end(bool last) { return last ? Text(".") : Text(", "); }

}  // namespace

void start_game_screen() { write_list({ESC "[0m" ESC "[=1h" ESC "[43m"}); }

void draw_score_header(const Field<8>& player_name, Points points, Side side, Text attributes, Text tail) {
    if (side == Side::PLAYER) {
        write_record({" ", ESC "[0;0H", attributes, aw(8, player_name), ":", iw(4, points.player), NORMAL,
                      translated(COMPUTER_LABEL), NORMAL, iw(4, points.computer), tail});
    } else {
        write_record({" ", ESC "[0;0H", aw(8, player_name), ":", iw(4, points.player), "    ", attributes,
                      translated(COMPUTER_NAME), iw(4, points.computer), NORMAL, tail});
    }
}

void draw_player_view(const Board& board, int32_t column, Points points, const Field<8>& player_name) {
    const int32_t n = board.size;
    draw_score_header(player_name, points, Side::PLAYER, HIGHLIGHT, HEADER_TAIL);
    draw_border(n);
    write_list({" "});
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j) {
            draw_cell(cell(board, i, j), j == column ? HIGHLIGHT : NOTHING, j == column ? NORMAL : NOTHING);
        }
        write_list({" "});
        // The gap row carries the column's bar on to the next Board row.
        for (int32_t j = 1; j <= n; ++j) {
            draw_cell(EMPTY_CELL, j == column ? HIGHLIGHT : NOTHING, j == column ? NORMAL : NOTHING);
        }
        write_list({" "});
    }
    draw_border(n);
}

void draw_computer_view(const Board& board, int32_t row, Points points, const Field<8>& player_name) {
    const int32_t n = board.size;
    // No reset before the name: the player view drawn before has left normal attributes.
    draw_score_header(player_name, points, Side::COMPUTER, HIGHLIGHT, HEADER_TAIL);
    draw_border(n);
    write_list({" "});
    for (int32_t i = 1; i <= n; ++i) {
        // The active row's highlight stays on between its cells, so the bar has no gaps.
        for (int32_t j = 1; j <= n; ++j) {
            draw_cell(cell(board, i, j), i == row ? HIGHLIGHT : NORMAL, NOTHING);
        }
        write_list({NORMAL, " "});
        write_list({GAP_FILLER});
    }
    draw_border(n);
}

void tell_player_turn(const Board& board, int32_t column, Points points) {
    const int32_t n = board.size;
    int32_t numbers = 0;
    for (int32_t i = 1; i <= n; ++i) {
        numbers += cell(board, i, column) != EMPTY_CELL ? 1 : 0;
    }
    if (numbers == 0) {
        tell_line({translated(YOUR_COLUMN), whole(column), translated(COLUMN_EMPTY)});
    } else {
        tell_line({translated(YOUR_COLUMN), whole(column), ":"});
        int32_t said = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t v = cell(board, i, column);
            if (v != EMPTY_CELL) {
                ++said;
                tell_piece({translated(ROW), whole(i), ": ", whole(v), item_end(said == numbers)});
            }
        }
        tell_end();
    }
    tell_line({translated(POINTS), whole(points.player), translated(PC_POINTS), whole(points.computer), "."});
}

void tell_empty_row(int32_t row) { tell_line({translated(PC_ROW), whole(row), translated(COLUMN_EMPTY)}); }

void tell_board(const Board& board, int32_t column) {
    const int32_t n = board.size;
    tell_line({translated(BOARD_BY_COLUMNS)});
    for (int32_t j = 1; j <= n; ++j) {
        tell_piece({translated(COLUMN), whole(j), j == column ? translated(YOURS) : Text(""), ": "});
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t v = cell(board, i, j);
            if (v == EMPTY_CELL) {
                tell_piece({translated(EMPTY), item_end(i == n)});
            } else {
                tell_piece({whole(v), item_end(i == n)});
            }
        }
        tell_end();
    }
}
