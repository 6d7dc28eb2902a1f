#include "screens/board_screen.hpp"

#include "io/terminal.hpp"

// Zero bytes: the console shows each as a blank, which clears the header up to column 39.
static constexpr Field<15> HEADER_TAIL{};
static constexpr Field<1> BORDER{{'\xCD'}};
// Wipes a gap row, the player view's highlighted segment included.
static constexpr Field<36> GAP_FILLER = padded<36>("");

// The control blank of every record after the first is what spaces the border characters.
static void draw_border(const int32_t& n) {
    for (int32_t k = 1; k <= 2 * n; ++k) {
        write_record({" ", aw(1, BORDER), NO_ADVANCE});
    }
}

void draw_player_view(const Board& board, const int32_t& column, const int32_t& player_points,
                      const int32_t& computer_points, const int32_t& n, const Field<8>& player_name) {
    write_record({" ", ESC "[0;0H" ESC "[7;46;34m", aw(8, player_name), ":", iw(4, player_points),
                  ESC "[0m    JA:" ESC "[0m", iw(4, computer_points), aw(15, HEADER_TAIL)});
    draw_border(n);
    write_list({" "});
    for (int32_t i = 1; i <= n; ++i) {
        for (int32_t j = 1; j <= n; ++j) {
            const int32_t v = cell(board, i, j);
            if (v == EMPTY_CELL) {
                if (j == column) {
                    write_record({" ", ESC "[7;46;34m   " ESC "[0m", NO_ADVANCE});
                } else {
                    write_record({" ", "   ", NO_ADVANCE});
                }
            } else if (j == column) {
                write_record({" ", ESC "[7;46;34m", iw(2, v), " " ESC "[0m", NO_ADVANCE});
            } else {
                write_record({" ", iw(2, v), " ", NO_ADVANCE});
            }
        }
        write_list({" "});
        // The gap row carries the column's bar on to the next Board row.
        for (int32_t k = 1; k <= n; ++k) {
            if (k == column) {
                write_record({" ", ESC "[7;46;34m   " ESC "[0m", NO_ADVANCE});
            } else {
                write_record({" ", "   ", NO_ADVANCE});
            }
        }
        write_list({" "});
    }
    draw_border(n);
}

void draw_computer_view(const Board& board, const int32_t& row, const int32_t& player_points,
                        const int32_t& computer_points, const int32_t& n, const Field<8>& player_name) {
    // No reset before the name: the player view drawn before has left normal attributes.
    write_record({" ", ESC "[0;0H", aw(8, player_name), ":", iw(4, player_points), "    " ESC "[7;46;34mJA:",
                  iw(4, computer_points), ESC "[0m", aw(15, HEADER_TAIL)});
    draw_border(n);
    write_list({" "});
    for (int32_t i = 1; i <= n; ++i) {
        // The active row's highlight stays on between its cells, so the bar has no gaps.
        for (int32_t j = 1; j <= n; ++j) {
            const int32_t v = cell(board, i, j);
            if (v == EMPTY_CELL) {
                if (i == row) {
                    write_record({" ", ESC "[7;46;34m   ", NO_ADVANCE});
                } else {
                    write_record({" ", ESC "[0m   ", NO_ADVANCE});
                }
            } else if (i == row) {
                write_record({" ", ESC "[7;46;34m", iw(2, v), " ", NO_ADVANCE});
            } else {
                write_record({" ", ESC "[0m", iw(2, v), " ", NO_ADVANCE});
            }
        }
        write_list({ESC "[0m "});
        write_list({GAP_FILLER});
    }
    draw_border(n);
}
