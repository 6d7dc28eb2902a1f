#include "io/ansi_filter.hpp"

#include "io/append_buffer.hpp"
#include "io/cp437.hpp"
#include "io/record.hpp"

namespace {

using Output = AppendBuffer;

void out_byte(Output& out, char byte) { append_byte(out, byte); }

void out_text(Output& out, const char* text) { append_string(out, text); }

GlyphTarget target_of(AnsiFilter& filter) {
    return GlyphTarget{filter.mode, filter.eight_bit_set, filter.line_drawing};
}

// The controls that reach the terminal as controls: the line ends of the records, and
// where the terminal shows UTF-8, the bell, backspace and tab that the PC obeyed too.
bool is_control(const AnsiFilter& filter, unsigned char byte) {
    if (byte == 10 || byte == 13) {
        return true;
    }
    return filter.mode != ConsoleMode::CP437 && (byte == 7 || byte == 8 || byte == 9);
}

void out_character(AnsiFilter& filter, Output& out, unsigned char byte) {
    if (is_control(filter, byte)) {
        out_byte(out, static_cast<char>(byte));
    } else {
        write_glyph(out, target_of(filter), byte);
    }
}

// A value of the sequence as the PC driver read it: left out, it is 0.
int32_t value_at(const EscapeArguments& arguments, int32_t k) {
    return arguments.values[k] < 0 ? 0 : arguments.values[k];
}

// The one number a sequence carries (0 when left out), or -1.
int32_t single_number(const EscapeArguments& arguments) {
    return arguments.numeric && arguments.count == 1 ? value_at(arguments, 0) : -1;
}

bool renditions_known(const EscapeArguments& arguments) {
    // The renditions of the PC driver; anything else could drive the terminal further.
    for (int32_t k = 0; k < arguments.count; ++k) {
        const int32_t value = value_at(arguments, k);
        const bool known = value == 0 || value == 1 || value == 4 || value == 5 || value == 7 || value == 8 ||
                           (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
        if (!known) {
            return false;
        }
    }
    return true;
}

// The PC driver: reverse makes the colours black on light grey (attribute AND F8h OR
// 70h: intensity and blink stay), concealed makes the foreground the background; a
// colour after either sets the colour itself. Underline does nothing on a colour screen.
void apply_on_pc(PcAttribute& attribute, int32_t value) {
    if (value == 0) {
        attribute = PcAttribute{};
    } else if (value == 1) {
        attribute.bright = true;
    } else if (value == 5) {
        attribute.blink = true;
    } else if (value == 7) {
        attribute.foreground = 0;
        attribute.background = 7;
    } else if (value == 8) {
        attribute.foreground = attribute.background;
        attribute.bright = false;
    } else if (value >= 30 && value <= 37) {
        attribute.foreground = static_cast<uint8_t>(value - 30);
    } else if (value >= 40 && value <= 47) {
        attribute.background = static_cast<uint8_t>(value - 40);
    }
}

// What a cell shows, the terminal's own colours taken as the PC's normal light grey on black.
struct Shown {
    uint8_t foreground;
    uint8_t background;
    bool bright;
    bool blink;
    bool underline;
};

constexpr uint8_t INVISIBLE = 0xFF;

uint8_t foreground_of(const Pen& pen) { return pen.foreground == DEFAULT_COLOUR ? 7 : pen.foreground; }
uint8_t background_of(const Pen& pen) { return pen.background == DEFAULT_COLOUR ? 0 : pen.background; }
bool has(const Pen& pen, uint8_t rendition) { return (pen.renditions & rendition) != 0; }

Shown shown_by(const Pen& pen) {
    const bool reverse = has(pen, PEN_REVERSE);
    Shown shown{reverse ? background_of(pen) : foreground_of(pen), reverse ? foreground_of(pen) : background_of(pen),
                has(pen, PEN_BOLD), has(pen, PEN_BLINK), has(pen, PEN_UNDERLINE)};
    if (has(pen, PEN_CONCEAL) || (shown.foreground == shown.background && !shown.bright)) {
        shown = Shown{INVISIBLE, shown.background, false, false, false};
    }
    return shown;
}

Shown shown_by(const PcAttribute& attribute) {
    if (attribute.foreground == attribute.background && !attribute.bright) {
        return Shown{INVISIBLE, attribute.background, false, false, false};
    }
    return Shown{attribute.foreground, attribute.background, attribute.bright, attribute.blink, false};
}

bool same_look(const Shown& a, const Shown& b) {
    return a.foreground == b.foreground && a.background == b.background && a.bright == b.bright && a.blink == b.blink &&
           a.underline == b.underline;
}

// The fewest renditions that take the terminal's pen to the PC's colours with nothing
// reversed or concealed; nothing at all when it shows them already.
void out_rendition_for(AnsiFilter& filter, Output& out) {
    const PcAttribute& wanted = filter.attribute;
    Pen pen = filter.pen;
    int32_t values[6];
    int32_t count = 0;
    if (has(pen, PEN_REVERSE | PEN_CONCEAL | PEN_UNDERLINE) || (has(pen, PEN_BOLD) && !wanted.bright) ||
        (has(pen, PEN_BLINK) && !wanted.blink)) {
        pen = Pen{};
        values[count++] = 0;
    }
    if (wanted.bright && !has(pen, PEN_BOLD)) {
        values[count++] = 1;
    }
    if (wanted.blink && !has(pen, PEN_BLINK)) {
        values[count++] = 5;
    }
    if (background_of(pen) != wanted.background) {
        values[count++] = 40 + wanted.background;
    }
    if (foreground_of(pen) != wanted.foreground) {
        values[count++] = 30 + wanted.foreground;
    }
    for (int32_t k = 0; k < count; ++k) {
        pen_apply(pen, values[k]);
    }
    filter.pen = pen;
    if (count == 0) {
        return;
    }
    out_text(out, ESC "[");
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0) {
            out_byte(out, ';');
        }
        append_decimal(out, values[k]);
    }
    out_byte(out, 'm');
}

// The held sequence as it came, with its final byte.
void out_held(const AnsiFilter& filter, Output& out, char final) {
    out_text(out, ESC "[");
    append_bytes(out, filter.escape.parameters, filter.escape.parameter_length);
    out_byte(out, final);
}

// A rendition the PC driver knows: as it is where the terminal then shows the PC's
// colours, else one that does.
void finish_renditions(AnsiFilter& filter, Output& out, const EscapeArguments& arguments) {
    Pen pen = filter.pen;
    for (int32_t k = 0; k < arguments.count; ++k) {
        apply_on_pc(filter.attribute, value_at(arguments, k));
        pen_apply(pen, value_at(arguments, k));
    }
    if (same_look(shown_by(pen), shown_by(filter.attribute))) {
        filter.pen = pen;
        out_held(filter, out, 'm');
    } else {
        out_rendition_for(filter, out);
    }
}

void out_sequence_as_text(AnsiFilter& filter, Output& out) {
    // Not a sequence the PC driver knows: its ESC shows as the glyph, the rest as text.
    write_glyph(out, target_of(filter), 27);
    if (filter.escape.introduced) {
        out_character(filter, out, '[');
        for (int32_t k = 0; k < filter.escape.parameter_length; ++k) {
            out_character(filter, out, static_cast<unsigned char>(filter.escape.parameters[k]));
        }
    }
}

void out_clear_screen(AnsiFilter& filter, Output& out) {
    filter.cleared = true;
    out_text(out, ESC "[2J" ESC "[H");
}

// A complete sequence "ESC[" parameters final: obeyed as the PC driver would, or shown.
void finish_sequence(AnsiFilter& filter, Output& out, char final) {
    const EscapeArguments arguments = escape_arguments(filter.escape);
    const bool numeric = arguments.leader == 0 && arguments.numeric;
    const bool bare = filter.escape.parameter_length == 0;
    bool shown = false;
    // Each final letter takes only the parameters the PC driver knew for it.
    switch (final) {
    case 'H':
    case 'f':
        shown = !numeric || arguments.count > 2;
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        shown = !numeric || arguments.count > 1;
        break;
    case 'K':
        shown = !bare;
        break;
    case 's':
    case 'u':
        if (!bare) {
            shown = true;
            break;
        }
        // Not every VT terminal knows the PC's save and restore; all know these. They
        // save and restore the pen too, which the PC's keep to the cursor: after a
        // restore the pen is made the PC's again.
        if (final == 's') {
            filter.saved_pen = filter.pen;
            out_text(out, ESC "7");
        } else {
            filter.pen = filter.saved_pen;
            out_text(out, ESC "8");
            out_rendition_for(filter, out);
        }
        return;
    case 'J':
        if (!numeric || bare || single_number(arguments) != 2) {
            // The PC driver erased only the whole screen (and never the scroll-back).
            shown = true;
            break;
        }
        // The PC driver homes the cursor after erasing; a VT terminal does not.
        out_clear_screen(filter, out);
        return;
    case 'm':
        if (numeric && renditions_known(arguments)) {
            finish_renditions(filter, out, arguments);
            return;
        }
        shown = true;
        break;
    case 'h':
    case 'l': {
        // The mode, after an optional "=" or "?".
        const int32_t mode_number = single_number(arguments);
        const bool text_mode = (mode_number >= 0 && mode_number <= 6) || (mode_number >= 13 && mode_number <= 19);
        if (text_mode) {
            // A change of text mode clears the PC screen.
            filter.forty_columns =
                mode_number <= 1 || mode_number == 4 || mode_number == 5 || mode_number == 13 || mode_number == 19;
            out_clear_screen(filter, out);
            return;
        }
        if (mode_number == 7) {
            filter.wrap_off = final == 'l';
            out_text(out, final == 'h' ? ESC "[?7h" : ESC "[?7l");
            return;
        }
        shown = true;
        break;
    }
    default:
        shown = true;
        break;
    }
    if (shown) {
        out_sequence_as_text(filter, out);
        out_character(filter, out, static_cast<unsigned char>(final));
    } else {
        out_held(filter, out, final);
    }
}

}  // namespace

int32_t filter_byte(AnsiFilter& filter, unsigned char byte, char* bytes) {
    Output out{bytes, FILTER_OUTPUT_LIMIT};
    if (filter.mode == ConsoleMode::RAW) {
        out_byte(out, static_cast<char>(byte));
        return out.length;
    }
    EscapeEvent event = escape_step(filter.escape, EscapeDialect::PC_DRIVER, byte);
    if (event == EscapeEvent::NOT_A_SEQUENCE) {
        out_sequence_as_text(filter, out);
        // The byte that ended it is read afresh: text, or the ESC of another sequence.
        event = escape_step(filter.escape, EscapeDialect::PC_DRIVER, byte);
    }
    if (event == EscapeEvent::CONTROL_SEQUENCE) {
        finish_sequence(filter, out, static_cast<char>(byte));
    } else if (event == EscapeEvent::TEXT) {
        out_character(filter, out, byte);
    }
    return out.length;
}
