#pragma once
// Inside the console layer: what is collected for the next write (one write per screen
// update), the filter it passes, the model of what the terminal shows, and what the
// layer adds of its own (the taller window's scroll region, the double-width marks).
#include <cstdint>

#include "io/ansi_filter.hpp"
#include "io/append_buffer.hpp"
#include "io/record.hpp"
#include "io/screen_model.hpp"

// The PC screen has 25 rows; a taller terminal scrolls only its first 25.
inline constexpr int32_t PC_ROWS = 25;
inline constexpr int32_t PC_COLUMNS = 80;

// A sequence of the console layer's own, made once at compile time.
struct Sequence {
    char bytes[192];
    int32_t length;
};

constexpr Sequence sequence(const char* first, const char* step, int32_t steps, const char* last) {
    Sequence made{};
    AppendBuffer out{made.bytes, sizeof made.bytes};
    append_string(out, first);
    for (int32_t k = 0; k < steps; ++k) {
        append_string(out, step);
    }
    append_string(out, last);
    made.length = out.overflowed ? -1 : out.length;
    return made;
}

// Starts afresh in the mode (the set counts in EIGHT_BIT only): nothing collected,
// nothing written, an empty screen.
void output_start(ConsoleMode mode, EightBitSet eight_bit_set);
// The reader's lines: nothing is ever drawn again, no scroll region.
void output_lines_only(bool on);
bool output_is_lines_only();
// The 40-column screens drawn with double-width lines.
void output_double_width(bool on);
// The window is taller than the PC screen: the 25-row region, now where the console
// interprets escape sequences, else before the program's first one.
void output_want_scroll_region();

ConsoleMode output_mode();
EightBitSet output_eight_bit_set();

// Typed bytes as the program echoes them: in ASCII, where G0 held the line-drawing set.
void output_echo(const char* bytes, int32_t length);
// Everything collected reaches the console in one write.
void output_write_collected();

// What a repaint needs: the model, whether the region was set (a window made taller
// gets it too), and the repaint written in place of what was collected, the model
// taking the bytes from drawn on (it shows the rest already).
const ScreenModel& output_model();
void output_region_in_taller_window();
bool output_region_set();
void output_write_repaint(const char* bytes, int32_t drawn, int32_t length);

// What the way-out text undoes: the plain flags, safe to read in a signal handler.
struct OutputChanges {
    bool escapes_written;
    bool eight_bit;
    bool scroll_region_set;
    bool wrap_off;
    bool double_width_rows;
};
OutputChanges output_changes();
// The way out: the way-out text after what is collected, in one last write.
void output_leave();
