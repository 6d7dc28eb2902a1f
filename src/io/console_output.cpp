#include "io/console_output.hpp"

#include "io/console.hpp"
#include "io/console_exit.hpp"
#include "io/repaint.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

constexpr int32_t OUTPUT_CAPACITY = 32768;

int64_t write_count = 0;
AnsiFilter filter;

char collected_bytes[OUTPUT_CAPACITY];
// What is collected for the next write.
AppendBuffer output{collected_bytes, OUTPUT_CAPACITY};

constexpr char PC_SCROLL_REGION[] = ESC "[1;25r";
bool scroll_region_wanted = false;
bool scroll_region_set = false;
// Set by the first escape sequence written: the program believes the console interprets them.
bool escapes_written = false;
// The console refused output: nothing more is written to it.
bool console_failed = false;
// The reader's lines: nothing is ever drawn again.
bool lines_only = false;

// What the terminal has been sent, as it shows it.
ScreenModel model;
// The 40-column screens are drawn with double-width lines.
bool double_width = false;

// Every row marked double width, from the top left where a clear leaves the cursor,
// which goes back there. Cursor down, unlike a line feed, never scrolls.
constexpr Sequence MARK_ROWS = sequence(ESC "#6", ESC "[B" ESC "#6", PC_ROWS - 1, ESC "[H");
static_assert(MARK_ROWS.length > 0);

// Bytes for the console in one write, unless it has failed already.
void write_console(const char* bytes, int32_t length) {
    ++write_count;
    if (!console_failed && system_console_write(bytes, length) != 0) {
        console_failed = true;
        console_write_failed();
    }
}

// Bytes that have passed the filter, for the terminal and its model.
void put_filtered(const char* bytes, int32_t length) {
    if (output.length > output.capacity - length) {
        output_write_collected();
    }
    append_bytes(output, bytes, length);
    model_feed(model, bytes, length);
}

// The console layer's own sequences, which the PC driver did not know, pass the filter by.
void put_unfiltered(Text text) {
    escapes_written = escapes_written || text.length > 0;
    put_filtered(text.bytes, text.length);
}

// G0 back to ASCII where it held the line-drawing set.
void line_drawing_off() {
    if (filter.line_drawing) {
        filter.line_drawing = false;
        put_unfiltered(LINE_DRAWING_OFF);
    }
}

void set_scroll_region() {
    scroll_region_set = true;
    put_unfiltered(PC_SCROLL_REGION);
}

// The first escape sequence of the run: from here on the console is believed to
// interpret them, and the taller terminal gets its 25-row region first.
void first_escape() {
    escapes_written = true;
    if (scroll_region_wanted && !scroll_region_set) {
        set_scroll_region();
    }
}

}  // namespace

void output_start(ConsoleMode mode, EightBitSet eight_bit_set) {
    filter = AnsiFilter{};
    filter.mode = mode;
    model_start(model, mode == ConsoleMode::UTF8);
    if (mode == ConsoleMode::EIGHT_BIT) {
        filter.eight_bit_set = eight_bit_set;
        model_start_eight_bit(model, eight_bit_set);
    }
    double_width = false;
    output.length = 0;
    escapes_written = false;
    console_failed = false;
    lines_only = false;
}

void output_lines_only(bool on) { lines_only = on; }

bool output_is_lines_only() { return lines_only; }

void output_double_width(bool on) { double_width = on; }

void output_want_scroll_region() {
    scroll_region_wanted = true;
    if (console_interprets_escapes()) {
        set_scroll_region();
    }
}

ConsoleMode output_mode() { return filter.mode; }

EightBitSet output_eight_bit_set() { return filter.eight_bit_set; }

void output_echo(const char* bytes, int32_t length) {
    line_drawing_off();
    put_filtered(bytes, length);
}

void output_write_collected() {
    if (output.length > 0) {
        const int32_t length = output.length;
        output.length = 0;
        write_console(output.bytes, length);
    }
}

const ScreenModel& output_model() { return model; }

void output_region_in_taller_window() { scroll_region_set = true; }

bool output_region_set() { return scroll_region_set; }

void output_write_repaint(const char* bytes, int32_t drawn, int32_t length) {
    model_feed(model, bytes + drawn, length - drawn);
    output.length = 0;
    // The repaint leaves G0 holding ASCII.
    filter.line_drawing = false;
    model.line_drawing = false;
    write_console(bytes, length);
}

OutputChanges output_changes() {
    return OutputChanges{escapes_written, filter.mode == ConsoleMode::EIGHT_BIT, scroll_region_set, filter.wrap_off,
                         double_width && filter.forty_columns};
}

void output_leave() {
    if (filter.mode != ConsoleMode::RAW) {
        put_unfiltered(console_leaving_text());
    }
    // No repaint now: the terminal is left as the program found it.
    output_write_collected();
}

void console_set_double_width(bool on) { output_double_width(on); }

const ScreenModel& console_model() { return model; }

int64_t console_write_count() { return write_count; }

void console_put(const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (bytes[k] == '\x1b' && !escapes_written) {
            first_escape();
        }
        // Room for the most one byte gives, and the marks a clear brings.
        if (output.length > output.capacity - FILTER_OUTPUT_LIMIT - MARK_ROWS.length) {
            output_write_collected();
        }
        char* const at = output.bytes + output.length;
        const int32_t filtered = filter_byte(filter, static_cast<unsigned char>(bytes[k]), at);
        model.forty_columns = filter.forty_columns;
        model_feed(model, at, filtered);
        output.length += filtered;
        if (filter.cleared) {
            // A clear (an erase or a mode change) leaves every row single width.
            filter.cleared = false;
            if (double_width && filter.forty_columns) {
                put_filtered(MARK_ROWS.bytes, MARK_ROWS.length);
            }
        }
    }
}

void console_put(Text text) { console_put(text.bytes, text.length); }

void console_flush() {
    if (console_failed) {
        output.length = 0;
        return;
    }
    if (system_console_screen_lost() && !lines_only) {
        (void)repaint();
        return;
    }
    // Every write leaves G0 holding ASCII, for a repaint and the way out.
    line_drawing_off();
    output_write_collected();
}
