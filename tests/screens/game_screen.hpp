#pragma once
// What the game-screen tests share: a screen covered with marks, so that every
// cell a record writes (blanks included) shows, and the attribute sets the game uses.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/board.hpp"
#include "harness/screen.hpp"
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

// The board's highlight: reverse video, cyan background, blue text.
inline bool is_bar(const Cell& c) { return c.reverse && c.bg == 6 && c.fg == 4 && !c.blink && !c.bold; }
// The game-over header's blinking side: no reverse video.
inline bool is_blinking_bar(const Cell& c) { return c.blink && c.bg == 6 && c.fg == 4 && !c.reverse && !c.bold; }
inline bool is_plain(const Cell& c) { return !c.reverse && !c.blink && !c.bold && c.bg == -1 && c.fg == -1; }

// A number as an I2 or I4 edit shows it.
inline std::string iw_text(int32_t w, int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%*d", static_cast<int>(w), static_cast<int>(v));
    return text;
}
inline std::string i2(int32_t v) { return iw_text(2, v); }
inline std::string i4(int32_t v) { return iw_text(4, v); }

inline Field<8> name8(const char* text) {
    Field<8> field;
    std::string s(text);
    s.resize(8, ' ');
    for (int k = 0; k < 8; ++k) field.bytes[k] = s[static_cast<size_t>(k)];
    return field;
}

// A dealt board with some cells taken, as in a game under way.
inline Board dealt_board(int32_t n, int32_t seed, const std::vector<std::pair<int32_t, int32_t>>& taken) {
    Board board{};
    for (int32_t& c : board.cells) c = EMPTY_CELL;
    deal_board(board, n, seed);
    int32_t total = 0;
    for (const auto& [i, j] : taken) take_cell(board, i, j, total);
    return board;
}
