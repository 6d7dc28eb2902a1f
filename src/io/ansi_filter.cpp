#include "io/ansi_filter.hpp"

#include "io/cp437.hpp"
#include "io/record.hpp"

namespace {

// Where the bytes of one call go.
struct Output {
    char* bytes;
    int32_t length;
};

void out_byte(Output& out, char byte) { out.bytes[out.length++] = byte; }

void out_text(Output& out, const char* text) {
    while (*text != '\0') {
        out_byte(out, *text++);
    }
}

constexpr unsigned char SHIFT_OUT = 14;
constexpr unsigned char ESCAPE = 27;

void out_glyph(const AnsiFilter& filter, Output& out, unsigned char byte) {
    if (filter.mode == ConsoleMode::UTF8) {
        out.length += encode_utf8(CP437_GLYPHS[byte], out.bytes + out.length);
    } else if (filter.mode == ConsoleMode::RAW) {
        out_byte(out, static_cast<char>(byte));
    } else if (byte >= 0x80 && byte <= 0x9F) {
        // A code page 437 terminal takes these for C1 controls.
        out_byte(out, CP437_C1_STAND_INS[byte - 0x80]);
    } else if (byte == ESCAPE || byte == SHIFT_OUT) {
        // Its glyph cannot be shown: as itself it would drive the terminal (a shown
        // sequence obeyed after all; another character set until shifted back).
        out_byte(out, '?');
    } else {
        out_byte(out, byte == 0 ? ' ' : static_cast<char>(byte));
    }
}

bool is_control(unsigned char byte) { return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13; }

void out_character(const AnsiFilter& filter, Output& out, unsigned char byte) {
    if (is_control(byte) || (byte >= 32 && byte < 127)) {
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

void out_sequence_as_text(const AnsiFilter& filter, Output& out) {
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
        // Not every VT terminal knows the PC's save and restore; all know these.
        filter.sequence_length = 0;
        out_text(out, final == 's' ? ESC "7" : ESC "8");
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
        shown = !numeric || !renditions_known(p);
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
    Output out{bytes, 0};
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
