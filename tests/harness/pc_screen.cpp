/*
 * Emulates the PC's text screen and compares it with a terminal's picture. Bytes given to feed
 * pass through a small state machine that either draws them at the cursor or collects an escape
 * sequence, which then moves the cursor, clears cells, sets a mode or changes the attribute byte.
 * Drawing and clearing use the attribute held at that moment, so the order of the bytes decides
 * the colours. look_differences reduces both pictures to Look values and lists the cells that
 * disagree.
 */
#include "harness/pc_screen.hpp"

#include <algorithm>

#include "io/cp437.hpp"

namespace {

constexpr uint8_t NORMAL = 0x07;
constexpr int MAX_REPORTED = 12;
constexpr int TAB_WIDTH = 8;

// An empty or zero parameter counts as 1: ESC [ H goes to row 1, column 1, and ESC [ 0 A moves up
// one row.
int number_or_one(const std::string& text) {
    const int value = text.empty() ? 0 : std::stoi(text);
    return value == 0 ? 1 : value;
}

// The parameters between ";"; a missing one is empty.
std::string parameter(const std::string& parameters, int k) {
    // For "5;12" and k = 1, start ends at 2, just behind the semicolon, and the result is "12"; k
    // = 2 finds no second semicolon and gives an empty string.
    size_t start = 0;
    for (int skipped = 0; skipped < k; ++skipped) {
        start = parameters.find(';', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    const size_t end = parameters.find(';', start);
    return parameters.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

std::string glyph(unsigned char character) {
    char bytes[4];
    const int32_t length = encode_utf8(CP437_GLYPHS[character], bytes);
    return std::string(bytes, static_cast<size_t>(length));
}

// The bytes c2 a0 are the no-break space in UTF-8, which looks the same as a space.
bool blank(const std::string& text) { return text == " " || text == "\xc2\xa0"; }

std::string describe(const Look& look) {
    std::string out = look.fg == INVISIBLE ? "invisible" : "fg " + std::to_string(look.fg);
    out += " bg " + std::to_string(look.bg);
    if (look.bright) out += " bright";
    if (look.blink) out += " blink";
    if (look.underline) out += " underline";
    return out;
}

}  // namespace

void PcScreen::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (scan_) {
        case Scan::TEXT:
            if (byte == 27) {
                scan_ = Scan::ESCAPE;
            } else if (byte == '\r') {
                col_ = 1;
            } else if (byte == '\n') {
                line_feed();
            } else if (byte == '\b') {
                col_ = col_ > 1 ? col_ - 1 : 1;
            } else if (byte == '\t') {
                // Tab stops are columns 9, 17, 25 and so on: from column 3, (2 / 8 + 1) * 8 + 1 =
                // 9. From column 75 the sum is 81, which is held to the last column, 80.
                col_ = clamp(((col_ - 1) / TAB_WIDTH + 1) * TAB_WIDTH + 1, 1, columns_);
            } else if (byte != 7) {
                put(byte == 0 ? ' ' : byte);
            }
            break;
        case Scan::ESCAPE:
            if (byte == '[') {
                parameters_.clear();
                scan_ = Scan::CSI;
            } else {
                // An escape followed by anything but [ is dropped together with that byte.
                scan_ = Scan::TEXT;
            }
            break;
        case Scan::CSI:
            // A byte from 0x40 to 0x7E ends the sequence; others are collected. Both scan_ and
            // parameters_ are members, so a sequence cut at the end of one call goes on in the
            // next.
            if (byte >= 0x40 && byte <= 0x7E) {
                scan_ = Scan::TEXT;
                sequence(static_cast<char>(byte));
            } else {
                parameters_ += c;
            }
            break;
        }
    }
}

void PcScreen::put(unsigned char character) {
    cells_[row_ - 1][col_ - 1] = PcCell{character, attribute_};
    // With wrapping off, the cursor stays in the last column and the next character overwrites
    // this one.
    if (col_ < columns_) {
        ++col_;
    } else if (wrap_) {
        // The PC's cursor goes on to the next row at once.
        col_ = 1;
        line_feed();
    }
}

void PcScreen::line_feed() {
    if (row_ < ROWS) {
        ++row_;
        return;
    }
    // On the bottom row the cursor stays and the picture moves up one row instead; the emptied row
    // takes the attribute now held, not the default one.
    for (int row = 1; row < ROWS; ++row) {
        for (int col = 0; col < 80; ++col) {
            cells_[row - 1][col] = cells_[row][col];
        }
    }
    for (PcCell& cell : cells_[ROWS - 1]) {
        cell = PcCell{' ', attribute_};
    }
}

void PcScreen::clear(uint8_t attribute) {
    for (auto& row : cells_) {
        for (PcCell& cell : row) {
            cell = PcCell{' ', attribute};
        }
    }
    row_ = 1;
    col_ = 1;
}

void PcScreen::sequence(char final_byte) {
    const std::string p = parameters_;
    // A mode number may follow = or ?, as in ESC [ =3h or ESC [ ?7h; the mark is cut off before
    // the number is read.
    const bool prefixed = !p.empty() && (p[0] == '=' || p[0] == '?');
    switch (final_byte) {
    case 'H':
    case 'f':
        row_ = clamp(number_or_one(parameter(p, 0)), 1, ROWS);
        col_ = clamp(number_or_one(parameter(p, 1)), 1, columns_);
        break;
    case 'A':
        row_ = clamp(row_ - number_or_one(p), 1, ROWS);
        break;
    case 'B':
        row_ = clamp(row_ + number_or_one(p), 1, ROWS);
        break;
    case 'C':
        col_ = clamp(col_ + number_or_one(p), 1, columns_);
        break;
    case 'D':
        col_ = clamp(col_ - number_or_one(p), 1, columns_);
        break;
    case 'J':
        // The driver clears the whole screen in the attribute it holds.
        if (p == "2") clear(attribute_);
        break;
    case 'K':
        for (int col = col_; col <= columns_; ++col) {
            cells_[row_ - 1][col - 1] = PcCell{' ', attribute_};
        }
        break;
    case 's':
        saved_row_ = row_;
        saved_col_ = col_;
        break;
    case 'u':
        row_ = saved_row_;
        col_ = saved_col_;
        break;
    case 'm':
        renditions(p);
        break;
    case 'h':
    case 'l': {
        const std::string number = p.substr(prefixed ? 1 : 0);
        const int mode = number.empty() ? 0 : std::stoi(number);
        // Only for mode 7 do h and l differ, as wrapping on and off. For the screen modes both set
        // the width and clear: mode 1 gives 40 columns, mode 3 gives 80.
        if (mode == 7) {
            wrap_ = final_byte == 'h';
        } else if (mode <= 6 || (mode >= 13 && mode <= 19)) {
            // A mode set: the BIOS clears the screen in light grey on black.
            columns_ = (mode <= 1 || mode == 4 || mode == 5 || mode == 13 || mode == 19) ? 40 : 80;
            clear(NORMAL);
        }
        break;
    }
    default:
        break;
    }
}

void PcScreen::renditions(const std::string& parameters) {
    // There is one parameter more than there are semicolons, so an empty string holds one empty
    // parameter, read as 0: ESC [ m resets the attribute.
    const int count = static_cast<int>(std::count(parameters.begin(), parameters.end(), ';')) + 1;
    for (int k = 0; k < count; ++k) {
        const std::string text = parameter(parameters, k);
        const int value = text.empty() ? 0 : std::stoi(text);
        // Read anew for each parameter, because an earlier one may have changed it. With "44;8"
        // from 0x07, 44 gives 0x47, then 8 sees background 4 and gives 0x44.
        const int bg = (attribute_ >> 4) & 0x07;
        if (value == 0) {
            attribute_ = NORMAL;
        } else if (value == 1) {
            attribute_ |= 0x08;
        } else if (value == 5) {
            attribute_ |= 0x80;
        } else if (value == 7) {
            // Black on light grey, intensity and blink kept, whatever the colours were.
            attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | 0x70);
        } else if (value == 8) {
            // Nothing shows: the foreground is the background, without intensity.
            attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | bg);
        } else if (value >= 30 && value <= 37) {
            attribute_ = static_cast<uint8_t>((attribute_ & 0xF8) | (value - 30));
        } else if (value >= 40 && value <= 47) {
            attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((value - 40) << 4));
        }
    }
}

Look PcScreen::look(int row, int col) const {
    const uint8_t a = cell(row, col).attribute;
    Look look{a & 0x07, (a >> 4) & 0x07, (a & 0x08) != 0, (a & 0x80) != 0, false};
    // Attribute 0x44 is red on red...
    if (look.fg == look.bg && !look.bright) {
        return Look{INVISIBLE, look.bg, false, false, false};
    }
    return look;
}

// The terminal's default colours are filled in before reverse swaps the two, so a reversed cell in
// default colours becomes foreground 0 on background 7, as the PC's attribute 0x70 does.
Look shown_look(const Cell& cell) {
    const int fg = cell.fg < 0 ? 7 : cell.fg;
    const int bg = cell.bg < 0 ? 0 : cell.bg;
    Look look{cell.reverse ? bg : fg, cell.reverse ? fg : bg, cell.bold, cell.blink, cell.underline};
    if (cell.conceal || (look.fg == look.bg && !look.bright)) {
        return Look{INVISIBLE, look.bg, false, false, false};
    }
    return look;
}

std::string look_differences(const PcScreen& pc, const Screen& screen) {
    std::string out;
    int reported = 0;
    for (int row = 1; row <= PcScreen::ROWS; ++row) {
        for (int col = 1; col <= pc.columns(); ++col) {
            const std::string text = glyph(pc.cell(row, col).character);
            const Cell shown = screen.cell(row, col);
            const Look want = pc.look(row, col);
            const Look got = shown_look(shown);
            bool same = text == shown.text && want.bg == got.bg;
            // On a blank cell only the background can be seen, so the foreground, intensity and
            // blink may differ. Where both foregrounds are invisible, the remaining renditions are
            // not compared either.
            if (!blank(text)) {
                same = same && want.fg == got.fg &&
                       (want.fg == INVISIBLE ||
                        (want.bright == got.bright && want.blink == got.blink && want.underline == got.underline));
            }
            // Only cells that differ are counted, and the first 12 are described, which keeps the
            // message short when a whole screen is off.
            if (!same && reported++ < MAX_REPORTED) {
                out += "row " + std::to_string(row) + " col " + std::to_string(col) + ": PC '" + text + "' " +
                       describe(want) + ", terminal '" + shown.text + "' " + describe(got) + "\n";
            }
        }
    }
    return out;
}
