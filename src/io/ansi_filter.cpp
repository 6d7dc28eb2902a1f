#include "io/ansi_filter.hpp"

#include "io/append_buffer.hpp"
#include "io/cp437.hpp"
#include "io/record.hpp"

namespace {

using Output = AppendBuffer;

void out_byte(Output& out, char byte) { append_byte(out, byte); }

void out_text(Output& out, const char* text) { append_string(out, text); }

// G0 switched to the line-drawing set or back, where it holds the other.
void out_line_drawing(AnsiFilter& filter, Output& out, bool on) {
    if (filter.line_drawing != on) {
        filter.line_drawing = on;
        out_text(out, on ? LINE_DRAWING_ON : LINE_DRAWING_OFF);
    }
}

void out_glyph(AnsiFilter& filter, Output& out, unsigned char byte) {
    if (filter.mode == ConsoleMode::EIGHT_BIT) {
        const EightBitGlyph glyph = cp437_eight_bit(byte, filter.eight_bit_set);
        out_line_drawing(filter, out, glyph.line_drawing);
        out_byte(out, static_cast<char>(glyph.byte));
    } else if (filter.mode == ConsoleMode::UTF8) {
        char glyph[3];
        append_bytes(out, glyph, encode_utf8(CP437_GLYPHS[byte], glyph));
    } else if (filter.mode == ConsoleMode::RAW) {
        out_byte(out, static_cast<char>(byte));
    } else {
        // A code page 437 terminal takes the bytes below 0x20, 127 and 0x80 to 0x9F for
        // controls: each goes out as a character it draws in their place.
        out_byte(out, static_cast<char>(cp437_drawable(byte)));
    }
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
    } else if (byte >= 32 && byte < 127) {
        // (ASCII is G0's other set.)
        out_line_drawing(filter, out, false);
        out_byte(out, static_cast<char>(byte));
    } else {
        out_glyph(filter, out, byte);
    }
}

// The parameters of a collected sequence: the bytes between "ESC[" and the final letter.
struct Parameters {
    const char* bytes;
    int32_t length;
};

bool all_numeric(Parameters p) {
    for (int32_t k = 0; k < p.length; ++k) {
        if (!((p.bytes[k] >= '0' && p.bytes[k] <= '9') || p.bytes[k] == ';')) {
            return false;
        }
    }
    return true;
}

// How many parameters (at least one, possibly empty) the sequence carries.
int32_t parameter_count(Parameters p) {
    int32_t count = 1;
    for (int32_t k = 0; k < p.length; ++k) {
        count += p.bytes[k] == ';' ? 1 : 0;
    }
    return count;
}

int32_t single_number(Parameters p) {
    int32_t value = 0;
    for (int32_t k = 0; k < p.length; ++k) {
        value = value * 10 + (p.bytes[k] - '0');
        if (value > 999) {
            return -1;
        }
    }
    return value;
}

bool renditions_known(Parameters p) {
    // The renditions of the PC driver; anything else could drive the terminal further.
    int32_t k = 0;
    while (k <= p.length) {
        int32_t end = k;
        while (end < p.length && p.bytes[end] != ';') {
            ++end;
        }
        const int32_t value = single_number(Parameters{p.bytes + k, end - k});
        const bool known = value == 0 || value == 1 || value == 4 || value == 5 || value == 7 || value == 8 ||
                           (value >= 30 && value <= 37) || (value >= 40 && value <= 47);
        if (!known) {
            return false;
        }
        k = end + 1;
    }
    return true;
}

// The values of a rendition sequence, an empty one as 0; how many.
int32_t rendition_values(Parameters p, int32_t* values) {
    int32_t count = 0;
    int32_t k = 0;
    while (k <= p.length) {
        int32_t end = k;
        while (end < p.length && p.bytes[end] != ';') {
            ++end;
        }
        values[count++] = single_number(Parameters{p.bytes + k, end - k});
        k = end + 1;
    }
    return count;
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

// A rendition the PC driver knows: as it is where the terminal then shows the PC's
// colours, else one that does.
void finish_renditions(AnsiFilter& filter, Output& out, Parameters p) {
    int32_t values[SEQUENCE_CAPACITY];
    const int32_t count = rendition_values(p, values);
    Pen pen = filter.pen;
    for (int32_t k = 0; k < count; ++k) {
        apply_on_pc(filter.attribute, values[k]);
        pen_apply(pen, values[k]);
    }
    if (same_look(shown_by(pen), shown_by(filter.attribute))) {
        filter.pen = pen;
        for (int32_t k = 0; k < filter.sequence_length; ++k) {
            out_byte(out, filter.sequence[k]);
        }
        out_byte(out, 'm');
    } else {
        out_rendition_for(filter, out);
    }
    filter.sequence_length = 0;
}

void out_sequence_as_text(AnsiFilter& filter, Output& out) {
    // Not a sequence the PC driver knows: its ESC shows as the glyph, the rest as text.
    out_glyph(filter, out, 27);
    for (int32_t k = 1; k < filter.sequence_length; ++k) {
        out_character(filter, out, static_cast<unsigned char>(filter.sequence[k]));
    }
}

void out_clear_screen(Output& out) { out_text(out, ESC "[2J" ESC "[H"); }

// A complete sequence "ESC[" parameters final: obeyed as the PC driver would, or shown.
void finish_sequence(AnsiFilter& filter, Output& out, char final) {
    Parameters p{filter.sequence + 2, filter.sequence_length - 2};
    const bool numeric = all_numeric(p);
    bool shown = false;
    // Each final letter takes only the parameters the PC driver knew for it.
    switch (final) {
    case 'H':
    case 'f':
        shown = !numeric || parameter_count(p) > 2;
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        shown = !numeric || parameter_count(p) > 1;
        break;
    case 'K':
        shown = p.length != 0;
        break;
    case 's':
    case 'u':
        if (p.length != 0) {
            shown = true;
            break;
        }
        // Not every VT terminal knows the PC's save and restore; all know these. They
        // save and restore the pen too, which the PC's keep to the cursor: after a
        // restore the pen is made the PC's again.
        filter.sequence_length = 0;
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
        if (!numeric || p.length == 0 || single_number(p) != 2) {
            // The PC driver erased only the whole screen (and never the scroll-back).
            shown = true;
            break;
        }
        // The PC driver homes the cursor after erasing; a VT terminal does not.
        filter.sequence_length = 0;
        out_clear_screen(out);
        return;
    case 'm':
        if (numeric && renditions_known(p)) {
            finish_renditions(filter, out, p);
            return;
        }
        shown = true;
        break;
    case 'h':
    case 'l': {
        const bool prefixed = p.length > 0 && (p.bytes[0] == '=' || p.bytes[0] == '?');
        const Parameters value{p.bytes + (prefixed ? 1 : 0), p.length - (prefixed ? 1 : 0)};
        const int32_t mode_number = all_numeric(value) ? single_number(value) : -1;
        const bool text_mode = (mode_number >= 0 && mode_number <= 6) || (mode_number >= 13 && mode_number <= 19);
        if (text_mode) {
            // A change of text mode clears the PC screen.
            filter.sequence_length = 0;
            filter.forty_columns =
                mode_number <= 1 || mode_number == 4 || mode_number == 5 || mode_number == 13 || mode_number == 19;
            out_clear_screen(out);
            return;
        }
        if (mode_number == 7) {
            filter.sequence_length = 0;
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
        for (int32_t k = 0; k < filter.sequence_length; ++k) {
            out_byte(out, filter.sequence[k]);
        }
        out_byte(out, final);
    }
    filter.sequence_length = 0;
}

}  // namespace

int32_t filter_byte(AnsiFilter& filter, unsigned char byte, char* bytes) {
    Output out{bytes, FILTER_OUTPUT_LIMIT};
    if (filter.mode == ConsoleMode::RAW) {
        out_byte(out, static_cast<char>(byte));
        return out.length;
    }
    if (filter.sequence_length == 1) {
        if (byte == '[') {
            filter.sequence[filter.sequence_length++] = '[';
            return out.length;
        }
        out_sequence_as_text(filter, out);
        filter.sequence_length = 0;
    } else if (filter.sequence_length >= 2) {
        if (byte >= 0x40 && byte <= 0x7E) {
            finish_sequence(filter, out, static_cast<char>(byte));
            return out.length;
        }
        const bool parameter = (byte >= '0' && byte <= '9') || byte == ';' || byte == '=' || byte == '?';
        if (parameter && filter.sequence_length < SEQUENCE_CAPACITY) {
            filter.sequence[filter.sequence_length++] = static_cast<char>(byte);
            return out.length;
        }
        out_sequence_as_text(filter, out);
        filter.sequence_length = 0;
    }
    if (byte == 27) {
        filter.sequence[0] = 27;
        filter.sequence_length = 1;
        return out.length;
    }
    out_character(filter, out, byte);
    return out.length;
}
