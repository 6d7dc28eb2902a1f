#pragma once
// What the game-screen tests share: a screen covered with marks, so that every
// cell a record writes (blanks included) shows, and the attribute sets the game uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/board.hpp"
#include "harness/screen.hpp"
#include "harness/scripted_game.hpp"
#include "harness/texts.hpp"
#include "io/record.hpp"

inline const std::string BORDER_GLYPH = "\xe2\x95\x90";  // ═ (code page 437 byte 205)
inline const std::string MARK = "x";

// Every cell of the 80-column screen holds MARK; the cursor goes home.
inline void cover_with_marks(Screen& screen) {
    std::string fill;
    for (int row = 1; row <= screen.rows(); ++row) {
        fill += "\x1b[" + std::to_string(row) + ";1H" + std::string(static_cast<size_t>(screen.cols()), 'x');
    }
    screen.feed(fill + "\x1b[H");
}

// The board's highlight as the PC shows it: blue text on a cyan background, with
// nothing left for the terminal to reverse.
inline bool is_bar(const Cell& c) { return !c.reverse && c.bg == 6 && c.fg == 4 && !c.blink && !c.bold; }
// The game-over header's blinking side: no reverse video.
inline bool is_blinking_bar(const Cell& c) { return c.blink && c.bg == 6 && c.fg == 4 && !c.reverse && !c.bold; }
inline bool is_plain(const Cell& c) { return !c.reverse && !c.blink && !c.bold && c.bg == -1 && c.fg == -1; }

// Columns first to last of a row: those from bar_first to bar_last in the attributes that
// in_bar accepts, the others plain. An empty range (bar_first > bar_last) wants all plain.
inline void expect_bar(const Screen& s, int row, int first, int last, int bar_first, int bar_last,
                       bool (*in_bar)(const Cell&) = is_bar) {
    for (int col = first; col <= last; ++col) {
        const bool bar = col >= bar_first && col <= bar_last;
        EXPECT_EQ(in_bar(s.cell(row, col)), bar) << "row " << row << " col " << col;
        if (!bar) {
            EXPECT_TRUE(is_plain(s.cell(row, col))) << "row " << row << " col " << col;
        }
    }
}
