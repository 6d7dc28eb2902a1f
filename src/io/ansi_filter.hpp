#pragma once
// The PC console's ANSI driver as a filter: the bytes the program writes in, the bytes
// a present-day terminal needs out. Code page 437 becomes UTF-8 (unless the terminal
// is code page 437 itself), and only the sequences the PC driver obeyed go through;
// anything else shows as text, as the PC would have shown it. Renditions are the PC
// driver's: its reverse is black on light grey whatever the colours held (intensity and
// blink stay), its concealed takes the background held for the foreground, so the
// terminal gets renditions that show those colours, with nothing left for it to reverse
// or conceal afterwards where the PC had done so already.
#include <cstdint>

#include "io/eight_bit.hpp"
#include "io/escape_parser.hpp"
#include "io/glyph_writer.hpp"
#include "io/screen_model.hpp"

// The most bytes one byte in can give out: a held-back sequence shown as text.
inline constexpr int32_t FILTER_OUTPUT_LIMIT = 256;

// The attribute the PC driver holds: colours 0 to 7 (7 light grey), intensity, blink.
struct PcAttribute {
    uint8_t foreground = 7;
    uint8_t background = 0;
    bool bright = false;
    bool blink = false;
};

struct AnsiFilter {
    ConsoleMode mode = ConsoleMode::UTF8;
    // In EIGHT_BIT: the locale's set, and whether G0 holds the line-drawing set now.
    EightBitSet eight_bit_set = EightBitSet::NONE;
    bool line_drawing = false;
    // An escape sequence being collected, held until it is known to be one the PC driver obeys.
    EscapeParser escape;
    // The output turned line wrap off (ESC[=7l), which the way out must undo.
    bool wrap_off = false;
    // The last mode change chose one of the PC's 40-column modes.
    bool forty_columns = false;
    // The output cleared the screen (an erase of all of it, a change of mode), which
    // leaves every row single width; set by the filter, cleared by the console layer.
    bool cleared = false;
    PcAttribute attribute;
    // What the terminal holds after the renditions it was sent, and at its last cursor
    // save (its restore brings that back).
    Pen pen;
    Pen saved_pen;
};

// Filters one byte: writes at most FILTER_OUTPUT_LIMIT bytes to out and returns how many.
int32_t filter_byte(AnsiFilter& filter, unsigned char byte, char* out);
