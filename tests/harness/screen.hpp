#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

// One character cell as the user sees it. fg/bg: palette index 0..15 as set by
// SGR 30-37/90-97 (40-47/100-107), -1 for the default colour, -2 for a direct
// RGB colour. Bold never changes the index.
struct Cell {
    std::string text;  // UTF-8; a blank for an empty cell or the right half of a wide glyph
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool conceal = false;
    bool underline = false;
    int fg = -1;
    int bg = -1;
};

// A terminal emulator (libvterm) that renders what a program writes, so tests
// can assert on the screen by row, column, text and attributes.
class Screen {
public:
    explicit Screen(int rows = 25, int cols = 80);
    // A screen that has been fed the bytes.
    Screen(int rows, int cols, std::string_view bytes);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Bytes as a real terminal receives them; sequences may be split across calls.
    void feed(std::string_view bytes);

    // All positions are 1-based. Cells outside the screen are left out.
    std::string text(int row, int col, int length) const;
    std::string row_text(int row) const;  // whole row, trailing blanks kept
    Cell cell(int row, int col) const;
    int cursor_row() const;
    int cursor_col() const;
    // The row is marked double width (ESC # 6).
    bool double_width(int row) const;
    // The terminal decodes UTF-8 (as made), or reads 8-bit characters: 0x80 to 0x9F are
    // C1 controls then, as in xterm started in a C or Latin-1 locale.
    void set_utf8(bool on);
    // What the terminal answered (device reports: the cursor's position) since the last call.
    std::string take_answers();
    // The window changes its size; what it shows stays.
    void resize(int rows, int cols);
    int rows() const { return rows_; }
    int cols() const { return cols_; }

    bool contains(std::string_view needle) const;  // on any single row
    std::string dump() const;                      // every row framed, plus the cursor

private:
    void end_csi(std::string& out, char final_byte);

    int rows_;
    int cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    // Escape-sequence scanner state for the conceal rewrite (see feed()).
    enum class Scan { TEXT, ESCAPE, CSI } scan_ = Scan::TEXT;
    std::string pending_;
    // The lead of a UTF-8 character that a feed ended inside, given to libvterm with the
    // rest: this libvterm decodes a character split across two writes wrongly where its
    // run of text began with an ASCII byte (a replacement glyph, and one more at the
    // next text).
    std::string held_;
    bool utf8_ = true;
    std::string answers_;
};
