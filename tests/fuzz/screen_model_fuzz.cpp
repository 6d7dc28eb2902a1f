// The screen model on any bytes a terminal could receive. Its repaint, at most
// REPAINT_CAPACITY bytes, draws the same screen on a terminal whatever it showed:
// a fresh model fed the repaint, or one that had drawn something else, ends with the
// same cells, double-width marks, cursor, pending wrap, pen and saved cursor (for an
// 8-bit terminal, the same characters of its sets, and G0 back to ASCII). Bytes fed in
// two pieces build the same model as fed at once.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "io/cp437.hpp"
#include "io/eight_bit.hpp"
#include "io/screen_model.hpp"

namespace {

bool same_pen(const Pen& a, const Pen& b) {
    return a.renditions == b.renditions && a.foreground == b.foreground && a.background == b.background;
}

// What shows on the terminal: the cells, the marks, the cursor and the pen.
void check_same_screen(const ScreenModel& a, const ScreenModel& b) {
    for (int32_t row = 0; row < MODEL_ROWS; ++row) {
        FUZZ_CHECK(a.double_width[row] == b.double_width[row]);
        const int32_t width = a.double_width[row] ? WIDE_COLUMNS : MODEL_COLUMNS;
        for (int32_t column = 0; column < width; ++column) {
            // A code page 437 terminal is drawn again with the stand-ins of the bytes it would obey.
            const auto shown = [&](const ScreenModel& m) {
                const auto character = m.cells[row][column].character;
                if (m.eight_bit_set != EightBitSet::NONE) {
                    const EightBitGlyph glyph = cp437_eight_bit(character, m.eight_bit_set);
                    return static_cast<unsigned char>(glyph.line_drawing ? glyph.byte | 0x80 : glyph.byte);
                }
                return m.utf8 ? character : cp437_drawable(character);
            };
            FUZZ_CHECK(shown(a) == shown(b));
            FUZZ_CHECK(same_pen(a.cells[row][column].pen, b.cells[row][column].pen));
        }
    }
    if (a.row != b.row || a.column != b.column) {
        std::fprintf(stderr, "cursor at %d;%d (wrap %d), drawn again at %d;%d\n", a.row, a.column, a.wrap_pending,
                     b.row, b.column);
    }
    FUZZ_CHECK(a.row == b.row && a.column == b.column);
    if (a.wrap_pending != b.wrap_pending) {
        std::fprintf(stderr, "wrap pending %d at %d;%d (autowrap %d), drawn again %d\n", a.wrap_pending, a.row,
                     a.column, a.autowrap, b.wrap_pending);
    }
    FUZZ_CHECK(a.wrap_pending == b.wrap_pending);
    FUZZ_CHECK(same_pen(a.pen, b.pen));
    if (a.saved) {
        if (!b.saved || a.saved_row != b.saved_row || a.saved_column != b.saved_column) {
            std::fprintf(stderr, "saved at %d;%d (row wide %d), drawn again at %d;%d\n", a.saved_row, a.saved_column,
                         a.double_width[a.saved_row - 1], b.saved_row, b.saved_column);
        }
        FUZZ_CHECK(b.saved && a.saved_row == b.saved_row && a.saved_column == b.saved_column);
        FUZZ_CHECK(same_pen(a.saved_pen, b.saved_pen));
    }
}

void check_same_model(const ScreenModel& a, const ScreenModel& b) {
    check_same_screen(a, b);
    FUZZ_CHECK(a.saved == b.saved && a.autowrap == b.autowrap && a.escape.state == b.escape.state);
    FUZZ_CHECK(a.escape.parameter_length == b.escape.parameter_length && a.escape.overlong == b.escape.overlong);
    FUZZ_CHECK(std::memcmp(a.escape.parameters, b.escape.parameters, sizeof a.escape.parameters) == 0);
    FUZZ_CHECK(a.decoder.code == b.decoder.code && a.decoder.remaining == b.decoder.remaining);
    FUZZ_CHECK(a.wide_faults == b.wide_faults);
    FUZZ_CHECK(a.line_drawing == b.line_drawing);
}

ScreenModel model;
ScreenModel pieces;
ScreenModel fresh;
ScreenModel other;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool utf8 = (data[0] & 1) != 0;
    const bool forty_columns = (data[0] & 2) != 0;
    const bool scroll_region = (data[0] & 4) != 0;
    constexpr EightBitSet SETS[] = {EightBitSet::NONE, EightBitSet::ASCII, EightBitSet::LATIN_1, EightBitSet::NONE};
    const EightBitSet eight_bit_set = SETS[(data[0] >> 3) & 3];
    const auto start = [&](ScreenModel& m) {
        if (eight_bit_set != EightBitSet::NONE) {
            model_start_eight_bit(m, eight_bit_set);
        } else {
            model_start(m, utf8);
        }
    };
    // The bytes: the screen drawn, then (from the split) what another terminal showed.
    const size_t split = 3 + (static_cast<size_t>(data[1]) << 8 | data[2]) % (size - 2);
    const char* bytes = reinterpret_cast<const char*>(data) + 3;
    const auto length = static_cast<int32_t>(split - 3);

    start(model);
    model.forty_columns = forty_columns;
    model_feed(model, bytes, length);

    start(pieces);
    pieces.forty_columns = forty_columns;
    const int32_t first = length / 2;
    model_feed(pieces, bytes, first);
    model_feed(pieces, bytes + first, length - first);
    check_same_model(model, pieces);

    // Exactly the promised room: a byte more is an overflow.
    std::vector<char> repaint(REPAINT_CAPACITY);
    const int32_t repaint_length = model_repaint(model, scroll_region, repaint.data());
    FUZZ_CHECK(repaint_length > 0 && repaint_length <= REPAINT_CAPACITY);

    start(fresh);
    fresh.forty_columns = forty_columns;
    model_feed(fresh, repaint.data(), repaint_length);
    check_same_screen(model, fresh);
    FUZZ_CHECK(fresh.autowrap == model.autowrap);
    FUZZ_CHECK(fresh.escape.state == 0);
    FUZZ_CHECK(!fresh.line_drawing);

    start(other);
    other.forty_columns = forty_columns;
    model_feed(other, reinterpret_cast<const char*>(data) + split, static_cast<int32_t>(size - split));
    // A terminal in the middle of a sequence takes the repaint's first bytes into it.
    if (other.escape.state == 0 && other.decoder.remaining == 0 && other.autowrap == model.autowrap) {
        model_feed(other, repaint.data(), repaint_length);
        check_same_screen(model, other);
    }
    return 0;
}
