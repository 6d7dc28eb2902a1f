#pragma once
// The PC text screen as the PC's console driver draws the program's own bytes: the 40 or
// 80 columns of the mode last set, the attribute the driver holds (its renditions applied
// in their order: reverse makes it black on light grey keeping intensity and blink,
// concealed takes the background for the foreground, a colour after either sets that
// colour), and each cell's character and
// attribute. What the tests hold a terminal's picture to, cell by cell.
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/screen.hpp"

// The colours of a cell as a player sees them: palette 0 to 7, intensity, blink;
// foreground INVISIBLE where the text does not show.
struct Look {
    int fg = 7;
    int bg = 0;
    bool bright = false;
    bool blink = false;
    bool underline = false;
};
inline constexpr int INVISIBLE = -1;

struct PcCell {
    unsigned char character = ' ';
    // The PC's attribute byte: foreground in bits 0-2, intensity 3, background 4-6, blink 7.
    uint8_t attribute = 0x07;
};

class PcScreen {
public:
    static constexpr int ROWS = 25;

    // Bytes as the driver receives them; sequences may be split across calls.
    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    // 1-based.
    const PcCell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
    Look look(int row, int col) const;
    uint8_t attribute() const { return attribute_; }

private:
    void put(unsigned char character);
    void line_feed();
    void clear(uint8_t attribute);
    void sequence(char final_byte);
    void renditions(const std::string& parameters);

    PcCell cells_[ROWS][80];
    int columns_ = 80;
    int row_ = 1;
    int col_ = 1;
    int saved_row_ = 1;
    int saved_col_ = 1;
    bool wrap_ = true;
    uint8_t attribute_ = 0x07;
    enum class Scan { TEXT, ESCAPE, CSI } scan_ = Scan::TEXT;
    std::string parameters_;
};

// What a libvterm cell shows: reverse applied, the terminal's own colours taken as
// light grey on black, concealed text invisible.
Look shown_look(const Cell& cell);

// Where the terminal's picture differs from the PC's over the PC's columns: the text and,
// on every cell, the background, and where text shows, its colour, intensity and blink.
// Empty when they agree.
std::string look_differences(const PcScreen& pc, const Screen& screen);
