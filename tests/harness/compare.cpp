/*
 * Reduces both sides of a comparison to Cell values and checks them position by position,
 * collecting the differences as lines of text. For the model, model_cell first turns the character
 * byte into UTF-8 and the pen bits into flags, so the same equality test and description serve a
 * model or a terminal. Both comparisons go down the rows, the double-width mark before the cells,
 * and end with the cursor. Rows and columns count from 1 throughout; just the model's arrays are
 * indexed from 0.
 */
#include "harness/compare.hpp"

#include "io/cp437.hpp"
#include "io/screen_model.hpp"

namespace {

constexpr int MAX_REPORTED = 12;

std::string glyph(uint8_t character) {
    char bytes[4];
    const int32_t length = encode_utf8(CP437_GLYPHS[character], bytes);
    return std::string(bytes, static_cast<size_t>(length));
}

// A Cell holds -1 for the terminal's own colour, so the model's default value is mapped to it
// before the two are compared.
int colour(uint8_t value) { return value == DEFAULT_COLOUR ? -1 : value; }

std::string describe(const Cell& c) {
    std::string out = "'" + c.text + "'";
    if (c.bold) out += " bold";
    if (c.underline) out += " underline";
    if (c.blink) out += " blink";
    if (c.reverse) out += " reverse";
    if (c.conceal) out += " conceal";
    out += " fg " + std::to_string(c.fg) + " bg " + std::to_string(c.bg);
    return out;
}

bool same(const Cell& a, const Cell& b) {
    return a.text == b.text && a.bold == b.bold && a.underline == b.underline && a.blink == b.blink &&
           a.reverse == b.reverse && a.conceal == b.conceal && a.fg == b.fg && a.bg == b.bg;
}

Cell model_cell(const ScreenModel& model, int row, int col) {
    const ModelCell& m = model.cells[row - 1][col - 1];
    Cell c;
    // Codes 32 to 126 are the same in ASCII and CP437 and are copied as they are; the rest,
    // control codes included, go through the glyph table.
    c.text =
        m.character >= 32 && m.character < 127 ? std::string(1, static_cast<char>(m.character)) : glyph(m.character);
    c.bold = (m.pen.renditions & PEN_BOLD) != 0;
    c.underline = (m.pen.renditions & PEN_UNDERLINE) != 0;
    c.blink = (m.pen.renditions & PEN_BLINK) != 0;
    c.reverse = (m.pen.renditions & PEN_REVERSE) != 0;
    c.conceal = (m.pen.renditions & PEN_CONCEAL) != 0;
    c.fg = colour(m.pen.foreground);
    c.bg = colour(m.pen.background);
    return c;
}

void note(std::string& out, int& reported, const std::string& what) {
    // The count goes on rising past the limit, but the text stops growing, so a wholly different
    // screen still gives a readable message.
    if (reported++ < MAX_REPORTED) out += what + "\n";
}

}  // namespace

std::string model_differences(const ScreenModel& model, const Screen& screen) {
    std::string out;
    int reported = 0;
    for (int row = 1; row <= MODEL_ROWS; ++row) {
        const bool wide = model.double_width[row - 1];
        if (wide != screen.double_width(row)) {
            note(out, reported,
                 "row " + std::to_string(row) + ": double width " + (wide ? "in the model" : "on the screen"));
        }
        // A double-width row has fewer columns, and the model's mark decides how many are
        // compared, even when the screen disagrees about it.
        const int width = wide ? WIDE_COLUMNS : MODEL_COLUMNS;
        for (int col = 1; col <= width; ++col) {
            const Cell m = model_cell(model, row, col);
            const Cell s = screen.cell(row, col);
            if (!same(m, s)) {
                note(out, reported,
                     "row " + std::to_string(row) + " col " + std::to_string(col) + ": model " + describe(m) +
                         ", screen " + describe(s));
            }
        }
    }
    if (model.row != screen.cursor_row() || model.column != screen.cursor_col()) {
        note(out, reported,
             "cursor: model " + std::to_string(model.row) + "," + std::to_string(model.column) + ", screen " +
                 std::to_string(screen.cursor_row()) + "," + std::to_string(screen.cursor_col()));
    }
    return out;
}

std::string screen_differences(const Screen& a, const Screen& b, int rows, int cols, bool marks) {
    std::string out;
    int reported = 0;
    for (int row = 1; row <= rows; ++row) {
        // With marks left out, wide stays false, so the full number of columns is compared on each
        // row.
        const bool wide = marks && a.double_width(row);
        if (marks && wide != b.double_width(row)) {
            note(out, reported, "row " + std::to_string(row) + ": double width on one screen only");
        }
        const int width = wide ? cols / 2 : cols;
        for (int col = 1; col <= width; ++col) {
            const Cell ca = a.cell(row, col);
            const Cell cb = b.cell(row, col);
            if (!same(ca, cb)) {
                note(out, reported,
                     "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + describe(ca) + " against " +
                         describe(cb));
            }
        }
    }
    if (a.cursor_row() != b.cursor_row() || a.cursor_col() != b.cursor_col()) {
        note(out, reported,
             "cursor: " + std::to_string(a.cursor_row()) + "," + std::to_string(a.cursor_col()) + " against " +
                 std::to_string(b.cursor_row()) + "," + std::to_string(b.cursor_col()));
    }
    return out;
}

std::string without_marks(const std::string& bytes) {
    std::string out;
    for (size_t k = 0; k < bytes.size(); ++k) {
        // The length test comes before the look ahead, so an escape cut off at the end is copied
        // unchanged.
        if (bytes[k] == '\x1b' && k + 2 < bytes.size() && bytes[k + 1] == '#' &&
            (bytes[k + 2] == '6' || bytes[k + 2] == '5')) {
            // The loop's own step skips the third byte: "A", ESC, "#6", "B" gives "AB".
            k += 2;
            continue;
        }
        out += bytes[k];
    }
    return out;
}
