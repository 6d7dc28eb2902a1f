#pragma once
// The PC screen as the console layer's own output has drawn it on the terminal: the
// cells, the cursor and the double-width marks, built from the bytes that leave the
// filter, read as a VT terminal reads them. It lets the whole screen be drawn again
// in one write when the terminal lost it (a stop and resume, a resize).
#include <cstdint>

#include "io/cp437.hpp"
#include "io/eight_bit.hpp"
#include "io/escape_parser.hpp"

inline constexpr int32_t MODEL_ROWS = 25;
inline constexpr int32_t MODEL_COLUMNS = 80;
// A double-width row holds half as many characters.
inline constexpr int32_t WIDE_COLUMNS = 40;

// Renditions of a pen, as bits.
inline constexpr uint8_t PEN_BOLD = 1;
inline constexpr uint8_t PEN_UNDERLINE = 2;
inline constexpr uint8_t PEN_BLINK = 4;
inline constexpr uint8_t PEN_REVERSE = 8;
inline constexpr uint8_t PEN_CONCEAL = 16;
// The terminal's own colour, where no colour was selected.
inline constexpr uint8_t DEFAULT_COLOUR = 9;

struct Pen {
    uint8_t renditions = 0;
    uint8_t foreground = DEFAULT_COLOUR;  // 0 to 7, or DEFAULT_COLOUR
    uint8_t background = DEFAULT_COLOUR;
};

// The pen after one rendition value, as a VT terminal takes it.
void pen_apply(Pen& pen, int32_t value);

struct ModelCell {
    uint8_t character = ' ';  // code page 437
    Pen pen;
};

// As made, an empty screen with the cursor at the top left, as at a terminal's start.
struct ScreenModel {
    ModelCell cells[MODEL_ROWS][MODEL_COLUMNS];
    bool double_width[MODEL_ROWS] = {};
    // 1-based; the column stays on the last one while a wrap is pending.
    int32_t row = 1;
    int32_t column = 1;
    bool wrap_pending = false;
    Pen pen;
    bool autowrap = true;
    // DECSC: the cursor and pen saved, once a save was seen.
    bool saved = false;
    int32_t saved_row = 1;
    int32_t saved_column = 1;
    Pen saved_pen;
    // The bytes are UTF-8 (else code page 437 bytes, or with an 8-bit set those of that
    // set and of the DEC line-drawing set while G0 holds it).
    bool utf8 = true;
    EightBitSet eight_bit_set = EightBitSet::NONE;
    bool line_drawing = false;
    // The PC is in a 40-column mode (told by the console layer).
    bool forty_columns = false;
    // What a 40-column screen must not do, counted while forty_columns: address a
    // column past 40, scroll. Terminals disagree there.
    int32_t wide_faults = 0;

    // The sequence being read.
    EscapeParser escape;
    // Read as a terminal reads UTF-8.
    Utf8Decoder decoder;
};

// Starts afresh: an empty screen, the cursor at the top left.
void model_start(ScreenModel& model, bool utf8);
// The same for a terminal of an 8-bit set (io/eight_bit.hpp).
void model_start_eight_bit(ScreenModel& model, EightBitSet set);
// The terminal has received these bytes.
void model_feed(ScreenModel& model, const char* bytes, int32_t length);

// The most bytes a repaint takes.
inline constexpr int32_t REPAINT_CAPACITY = 48 * 1024;
// The bytes that draw the model's screen on a terminal whatever it shows now: the
// scroll region of 25 rows first when wanted, every row, the marks, the saved cursor,
// then the cursor and pen where they are. Returns how many (at most REPAINT_CAPACITY).
int32_t model_repaint(const ScreenModel& model, bool scroll_region, char* out);
