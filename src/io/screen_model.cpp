#include "io/screen_model.hpp"

#include <cstring>

#include "io/append_buffer.hpp"
#include "io/cp437.hpp"
#include "io/glyph_writer.hpp"
#include "io/record.hpp"

namespace {

constexpr Pen DEFAULT_PEN{};
constexpr int32_t MAX_ARGUMENTS = 16;
constexpr int32_t TAB_WIDTH = 8;

bool same_pen(Pen a, Pen b) {
    return a.renditions == b.renditions && a.foreground == b.foreground && a.background == b.background;
}

bool same_cell(ModelCell a, ModelCell b) { return a.character == b.character && same_pen(a.pen, b.pen); }

// What an erase (or a scroll) leaves: blanks in the pen, as libvterm keeps them. A
// terminal such as xterm keeps only the background colour, which looks the same on a
// blank unless the pen reverses or underlines, and no screen erases with those.
ModelCell erased_cell(Pen pen) { return ModelCell{' ', pen}; }

int32_t row_width(const ScreenModel& model, int32_t row) {
    return model.double_width[row - 1] ? WIDE_COLUMNS : MODEL_COLUMNS;
}

// Columns or rows from..to, both included.
struct Span {
    int32_t from;
    int32_t to;
};

void erase_cells(ScreenModel& model, int32_t row, Span columns) {
    for (int32_t column = columns.from; column <= columns.to; ++column) {
        model.cells[row - 1][column - 1] = erased_cell(model.pen);
    }
}

void erase_rows(ScreenModel& model, Span rows) {
    for (int32_t row = rows.from; row <= rows.to; ++row) {
        erase_cells(model, row, Span{1, MODEL_COLUMNS});
        model.double_width[row - 1] = false;
    }
}

void scroll_up(ScreenModel& model) {
    if (model.forty_columns) {
        ++model.wide_faults;
    }
    std::memmove(model.cells[0], model.cells[1], sizeof model.cells[0] * (MODEL_ROWS - 1));
    std::memmove(model.double_width, model.double_width + 1, sizeof model.double_width[0] * (MODEL_ROWS - 1));
    model.double_width[MODEL_ROWS - 1] = false;
    erase_cells(model, MODEL_ROWS, Span{1, MODEL_COLUMNS});
}

// A control ends a pending wrap when it moves the cursor, not when it stays (a line
// feed that scrolls), as in libvterm.
void set_position(ScreenModel& model, int32_t row, int32_t column) {
    if (row != model.row || column != model.column) {
        model.wrap_pending = false;
    }
    model.row = row;
    model.column = column;
}

void line_feed(ScreenModel& model) {
    if (model.row == MODEL_ROWS) {
        scroll_up(model);
    } else {
        set_position(model, model.row + 1, model.column);
    }
}

void put_character(ScreenModel& model, uint8_t character) {
    // A cursor left past the middle of a row marked double width goes on to the next
    // row as after a full one (libvterm; xterm drops the character).
    if (model.wrap_pending || model.column > row_width(model, model.row)) {
        line_feed(model);
        model.column = 1;
        model.wrap_pending = false;
    }
    const int32_t width = row_width(model, model.row);
    model.cells[model.row - 1][model.column - 1] = ModelCell{character, model.pen};
    if (model.column < width) {
        ++model.column;
    } else if (model.autowrap) {
        model.wrap_pending = true;
    }
}

void control(ScreenModel& model, uint8_t byte) {
    switch (byte) {
    case 8:
        set_position(model, model.row, model.column > 1 ? model.column - 1 : 1);
        break;
    case 9: {
        const int32_t width = row_width(model, model.row);
        const int32_t next = ((model.column - 1) / TAB_WIDTH + 1) * TAB_WIDTH + 1;
        if (model.column < width) {
            set_position(model, model.row, next < width ? next : width);
        }
        break;
    }
    case 10:
    case 11:
    case 12:
        line_feed(model);
        break;
    case 13:
        set_position(model, model.row, 1);
        break;
    default:
        break;
    }
}

// The model acts on the first 16 values of a sequence.
struct Arguments {
    char leader;
    int32_t count;
    const int32_t* values;  // -1 where left out
};

int32_t argument(const Arguments& arguments, int32_t k, int32_t left_out) {
    return k < arguments.count && arguments.values[k] >= 0 ? arguments.values[k] : left_out;
}

// A count or a position: left out or 0 counts as 1.
int32_t count_argument(const Arguments& arguments, int32_t k) {
    const int32_t value = argument(arguments, k, 1);
    return value == 0 ? 1 : value;
}

void select_renditions(ScreenModel& model, const Arguments& arguments) {
    const int32_t count = arguments.count > 0 ? arguments.count : 1;
    for (int32_t k = 0; k < count; ++k) {
        pen_apply(model.pen, argument(arguments, k, 0));
    }
}

// Where a cursor sequence moves to, before it is kept inside the screen.
struct Place {
    int32_t row;
    int32_t column;
};

void move_to(ScreenModel& model, Place place) {
    const int32_t row = place.row;
    const int32_t column = place.column;
    const int32_t to_row = row < 1 ? 1 : (row > MODEL_ROWS ? MODEL_ROWS : row);
    const int32_t width = row_width(model, to_row);
    set_position(model, to_row, column < 1 ? 1 : (column > width ? width : column));
    // Any cursor sequence ends a pending wrap.
    model.wrap_pending = false;
}

void erase_in_display(ScreenModel& model, int32_t how) {
    if (how == 0) {
        erase_cells(model, model.row, Span{model.column, MODEL_COLUMNS});
        erase_rows(model, Span{model.row + 1, MODEL_ROWS});
    } else if (how == 1) {
        erase_rows(model, Span{1, model.row - 1});
        erase_cells(model, model.row, Span{1, model.column});
    } else if (how == 2) {
        erase_rows(model, Span{1, MODEL_ROWS});
    }
}

// On a row marked double width only the half that shows.
void erase_in_line(ScreenModel& model, int32_t how) {
    const int32_t width = row_width(model, model.row);
    if (how == 0) {
        erase_cells(model, model.row, Span{model.column, width});
    } else if (how == 1) {
        erase_cells(model, model.row, Span{1, model.column});
    } else if (how == 2) {
        erase_cells(model, model.row, Span{1, width});
    }
}

void act_on_sequence(ScreenModel& model, const Arguments& arguments, char final) {
    if (arguments.leader == '?') {
        if ((final == 'h' || final == 'l') && argument(arguments, 0, 0) == 7) {
            model.autowrap = final == 'h';
        }
        return;
    }
    if (arguments.leader != 0) {
        return;
    }
    switch (final) {
    case 'H':
    case 'f': {
        const int32_t column = count_argument(arguments, 1);
        if (model.forty_columns && column > WIDE_COLUMNS) {
            ++model.wide_faults;
        }
        move_to(model, Place{count_argument(arguments, 0), column});
        break;
    }
    case 'A':
        move_to(model, Place{model.row - count_argument(arguments, 0), model.column});
        break;
    case 'B':
        move_to(model, Place{model.row + count_argument(arguments, 0), model.column});
        break;
    case 'C': {
        const int32_t column = model.column + count_argument(arguments, 0);
        if (model.forty_columns && column > WIDE_COLUMNS) {
            ++model.wide_faults;
        }
        move_to(model, Place{model.row, column});
        break;
    }
    case 'D':
        move_to(model, Place{model.row, model.column - count_argument(arguments, 0)});
        break;
    case 'J':
        erase_in_display(model, argument(arguments, 0, 0));
        break;
    case 'K':
        erase_in_line(model, argument(arguments, 0, 0));
        break;
    case 'm':
        select_renditions(model, arguments);
        break;
    case 'r':
        // Setting the scroll region homes the cursor.
        move_to(model, Place{1, 1});
        break;
    default:
        break;
    }
}

void control_sequence(ScreenModel& model, char final) {
    if (model.escape.overlong) {
        return;
    }
    const EscapeArguments read = escape_arguments(model.escape);
    act_on_sequence(model, Arguments{read.leader, read.count < MAX_ARGUMENTS ? read.count : MAX_ARGUMENTS, read.values},
                    final);
    // After any control sequence the cursor is within its row (libvterm), which
    // matters only on a row marked double width after the cursor went past its middle.
    const int32_t width = row_width(model, model.row);
    if (model.column > width) {
        model.column = width;
    }
}

void escape_final(ScreenModel& model, uint8_t byte) {
    if (byte == 'c') {
        // A full reset: only what the console layer told the model stays.
        const bool utf8 = model.utf8;
        const EightBitSet eight_bit_set = model.eight_bit_set;
        const bool forty_columns = model.forty_columns;
        const int32_t wide_faults = model.wide_faults;
        model_start(model, utf8);
        model.eight_bit_set = eight_bit_set;
        model.forty_columns = forty_columns;
        model.wide_faults = wide_faults;
    } else if (byte == '7') {
        model.saved = true;
        model.saved_row = model.row;
        model.saved_column = model.column;
        model.saved_pen = model.pen;
    } else if (byte == '8') {
        if (model.saved) {
            // Where it was saved, even past the middle of a row marked since.
            set_position(model, model.saved_row, model.saved_column);
            model.pen = model.saved_pen;
        } else {
            move_to(model, Place{1, 1});
            model.pen = DEFAULT_PEN;
        }
    }
}

void double_width_mark(ScreenModel& model, uint8_t byte) {
    // The cursor keeps its column, even past the middle.
    if (byte == '6') {
        // What stood in the right half is gone.
        if (!model.double_width[model.row - 1]) {
            erase_cells(model, model.row, Span{WIDE_COLUMNS + 1, MODEL_COLUMNS});
        }
        model.double_width[model.row - 1] = true;
    } else if (byte == '5') {
        model.double_width[model.row - 1] = false;
    }
}

void text_byte(ScreenModel& model, uint8_t byte) {
    if (model.eight_bit_set != EightBitSet::NONE) {
        // 127 and the C1 controls draw nothing.
        if (byte == 127 || (byte >= 0x80 && byte < 0xA0)) {
            return;
        }
        const bool line = model.line_drawing && byte >= 0x5F && byte < 127;
        put_character(model, line ? cp437_from_line_drawing(byte) : cp437_from_eight_bit(byte, model.eight_bit_set));
        return;
    }
    if (!model.utf8) {
        if (byte >= 32 && byte != 127) {
            put_character(model, byte);
        }
        return;
    }
    Utf8Step step = utf8_step(model.decoder, byte, Utf8Policy::LENIENT);
    if (step == Utf8Step::BROKEN) {
        put_character(model, '?');
        step = utf8_step(model.decoder, byte, Utf8Policy::LENIENT);
    }
    if (step == Utf8Step::INVALID) {
        put_character(model, '?');
    } else if (step == Utf8Step::CHARACTER && byte != 127) {
        // (A character ending in 127 is the delete control, which draws nothing.)
        put_character(model, cp437_from_code_point(model.decoder.code));
    }
}

// An escape sequence complete: ESC c, ESC 7, ESC 8, a double-width mark (ESC # 5 or
// 6) or G0's set (ESC ( 0 or B).
void escape_sequence(ScreenModel& model, uint8_t byte) {
    if (model.escape.intermediate == '#') {
        double_width_mark(model, byte);
    } else if (model.escape.intermediate == '(') {
        if (byte == '0' || byte == 'B') {
            model.line_drawing = byte == '0';
        }
    } else {
        escape_final(model, byte);
    }
}

void feed_byte(ScreenModel& model, uint8_t byte) {
    if (byte == 27) {
        model.decoder = Utf8Decoder{};
    }
    switch (escape_step(model.escape, EscapeDialect::VT, byte)) {
    case EscapeEvent::TEXT:
        text_byte(model, byte);
        break;
    case EscapeEvent::CONTROL:
        control(model, byte);
        break;
    case EscapeEvent::CONTROL_SEQUENCE:
        control_sequence(model, static_cast<char>(byte));
        break;
    case EscapeEvent::ESCAPE:
        escape_sequence(model, byte);
        break;
    default:
        break;
    }
}

// ---- The repaint ----

using Out = AppendBuffer;

void out_text(Out& out, const char* text) { append_string(out, text); }

void out_number(Out& out, int32_t value) { append_decimal(out, value); }

void out_position(Out& out, int32_t row, int32_t column) {
    out_text(out, ESC "[");
    out_number(out, row);
    if (column > 1) {
        out_text(out, ";");
        out_number(out, column);
    }
    out_text(out, "H");
}

void out_pen(Out& out, Pen pen) {
    out_text(out, ESC "[0");
    constexpr struct {
        uint8_t bit;
        const char* text;
    } RENDITIONS[] = {
        {PEN_BOLD, ";1"}, {PEN_UNDERLINE, ";4"}, {PEN_BLINK, ";5"}, {PEN_REVERSE, ";7"}, {PEN_CONCEAL, ";8"}};
    for (const auto& rendition : RENDITIONS) {
        if ((pen.renditions & rendition.bit) != 0) {
            out_text(out, rendition.text);
        }
    }
    if (pen.foreground != DEFAULT_COLOUR) {
        out_text(out, ";3");
        out_number(out, pen.foreground);
    }
    if (pen.background != DEFAULT_COLOUR) {
        out_text(out, ";4");
        out_number(out, pen.background);
    }
    out_text(out, "m");
}

// The terminal's characters, as the model reads them: G0 as the repaint leaves it.
GlyphTarget target_of(const ScreenModel& model, bool& line_drawing) {
    if (model.eight_bit_set != EightBitSet::NONE) {
        return GlyphTarget{ConsoleMode::EIGHT_BIT, model.eight_bit_set, line_drawing};
    }
    return GlyphTarget{model.utf8 ? ConsoleMode::UTF8 : ConsoleMode::CP437, EightBitSet::NONE, line_drawing};
}

// The cursor where it is, with its pending wrap, then the pen and line wrap. A wrap is
// left pending by writing the last cell of a row as wide as the cursor's column, with
// line wrap on for it (a wrap pending when line wrap went off still wraps); a column
// past the middle of a row marked double width is reached on the row unmarked. The row
// gets its own width back after, as a mark moves neither the cursor nor its wrap.
void out_cursor(Out& out, const ScreenModel& model, Pen pen) {
    const bool wide = model.double_width[model.row - 1];
    bool wide_while_placed = wide;
    if (model.column > WIDE_COLUMNS) {
        wide_while_placed = false;
    } else if (model.wrap_pending) {
        wide_while_placed = true;
    }
    out_position(out, model.row, model.column);
    if (wide_while_placed && !wide) {
        // The blanks of the right half (a row the cursor left a wrap pending on at 40
        // since holds only blanks alike there) are erased again in their own pen.
        const Pen right_half = model.cells[model.row - 1][WIDE_COLUMNS].pen;
        if (!same_pen(right_half, pen)) {
            pen = right_half;
            out_pen(out, pen);
        }
        out_text(out, ESC "#6");
    } else if (!wide_while_placed && wide) {
        out_text(out, ESC "#5");
        out_position(out, model.row, model.column);
    }
    if (model.wrap_pending) {
        if (!model.autowrap) {
            out_text(out, ESC "[?7h");
        }
        // Writing the last cell again leaves the wrap pending, as it was.
        const ModelCell cell = model.cells[model.row - 1][model.column - 1];
        if (!same_pen(cell.pen, pen)) {
            pen = cell.pen;
            out_pen(out, pen);
        }
        // (A character set's designation keeps the wrap pending.)
        bool line_drawing = false;
        write_glyph(out, target_of(model, line_drawing), cell.character);
        write_line_drawing(out, line_drawing, false);
    }
    if (!same_pen(model.pen, pen)) {
        out_pen(out, model.pen);
    }
    if (!model.autowrap) {
        out_text(out, ESC "[?7l");
    }
    // Last, as a control sequence after it would stop the cursor at a marked row's 40.
    if (wide_while_placed != wide) {
        out_text(out, wide ? ESC "#6" : ESC "#5");
    }
}

}  // namespace

void pen_apply(Pen& pen, int32_t value) {
    if (value == 0) {
        pen = DEFAULT_PEN;
    } else if (value == 1) {
        pen.renditions |= PEN_BOLD;
    } else if (value == 4) {
        pen.renditions |= PEN_UNDERLINE;
    } else if (value == 5) {
        pen.renditions |= PEN_BLINK;
    } else if (value == 7) {
        pen.renditions |= PEN_REVERSE;
    } else if (value == 8) {
        pen.renditions |= PEN_CONCEAL;
    } else if (value == 22) {
        pen.renditions &= static_cast<uint8_t>(~PEN_BOLD);
    } else if (value == 24) {
        pen.renditions &= static_cast<uint8_t>(~PEN_UNDERLINE);
    } else if (value == 25) {
        pen.renditions &= static_cast<uint8_t>(~PEN_BLINK);
    } else if (value == 27) {
        pen.renditions &= static_cast<uint8_t>(~PEN_REVERSE);
    } else if (value == 28) {
        pen.renditions &= static_cast<uint8_t>(~PEN_CONCEAL);
    } else if (value >= 30 && value <= 37) {
        pen.foreground = static_cast<uint8_t>(value - 30);
    } else if (value == 39) {
        pen.foreground = DEFAULT_COLOUR;
    } else if (value >= 40 && value <= 47) {
        pen.background = static_cast<uint8_t>(value - 40);
    } else if (value == 49) {
        pen.background = DEFAULT_COLOUR;
    }
}

void model_start(ScreenModel& model, bool utf8) {
    model = ScreenModel{};
    model.utf8 = utf8;
}

void model_start_eight_bit(ScreenModel& model, EightBitSet set) {
    model_start(model, false);
    model.eight_bit_set = set;
}

void model_feed(ScreenModel& model, const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        feed_byte(model, static_cast<uint8_t>(bytes[k]));
    }
}

int32_t model_repaint(const ScreenModel& model, bool scroll_region, char* bytes) {
    Out out{bytes, REPAINT_CAPACITY};
    // Whether the repaint's G0 holds the line-drawing set.
    bool line_drawing = false;
    if (model.eight_bit_set != EightBitSet::NONE) {
        // From ASCII, whatever G0 held.
        out_text(out, LINE_DRAWING_OFF);
    }
    if (scroll_region) {
        out_text(out, ESC "[1;25r");
    }
    // The screen is erased in the colours of its last cell when that is a blank, so
    // that blanks of those colours at the end of a row need not be written.
    const ModelCell corner = model.cells[MODEL_ROWS - 1][row_width(model, MODEL_ROWS) - 1];
    const bool plain_blank = corner.character == ' ' && (corner.pen.renditions & (PEN_REVERSE | PEN_UNDERLINE)) == 0;
    const ModelCell blank = plain_blank ? corner : erased_cell(DEFAULT_PEN);
    Pen pen = blank.pen;
    out_pen(out, pen);
    out_text(out, ESC "[2J");
    for (int32_t row = 1; row <= MODEL_ROWS; ++row) {
        const ModelCell* cells = model.cells[row - 1];
        int32_t last = row_width(model, row);
        while (last > 0 && same_cell(cells[last - 1], blank)) {
            --last;
        }
        if (last == 0 && !model.double_width[row - 1]) {
            continue;
        }
        out_position(out, row, 1);
        if (model.double_width[row - 1]) {
            out_text(out, ESC "#6");
        }
        for (int32_t column = 1; column <= last; ++column) {
            if (!same_pen(cells[column - 1].pen, pen)) {
                pen = cells[column - 1].pen;
                out_pen(out, pen);
            }
            write_glyph(out, target_of(model, line_drawing), cells[column - 1].character);
        }
    }
    write_line_drawing(out, line_drawing, false);
    if (model.saved) {
        // A column past the middle of a row marked double width is reached with the mark
        // taken off a moment: the mark keeps the cursor's column.
        const bool past_wide_row = model.double_width[model.saved_row - 1] && model.saved_column > WIDE_COLUMNS;
        out_position(out, model.saved_row, model.saved_column);
        if (past_wide_row) {
            out_text(out, ESC "#5");
            out_position(out, model.saved_row, model.saved_column);
        }
        pen = model.saved_pen;
        out_pen(out, pen);
        // (Before the mark: a control sequence stops the cursor at a marked row's 40.)
        if (past_wide_row) {
            out_text(out, ESC "#6");
        }
        out_text(out, ESC "7");
    }
    out_cursor(out, model, pen);
    return out.length;
}
