#include "io/glyph_writer.hpp"

#include "io/append_buffer.hpp"
#include "io/cp437.hpp"

void write_line_drawing(AppendBuffer& out, bool& line_drawing, bool on) {
    if (line_drawing != on) {
        line_drawing = on;
        append_string(out, on ? LINE_DRAWING_ON : LINE_DRAWING_OFF);
    }
}

void write_glyph(AppendBuffer& out, GlyphTarget target, unsigned char character) {
    if (target.mode == ConsoleMode::EIGHT_BIT) {
        const EightBitGlyph glyph = cp437_eight_bit(character, target.eight_bit_set);
        write_line_drawing(out, target.line_drawing, glyph.line_drawing);
        append_byte(out, static_cast<char>(glyph.byte));
    } else if ((character >= 32 && character < 127) || target.mode == ConsoleMode::RAW) {
        append_byte(out, static_cast<char>(character));
    } else if (target.mode == ConsoleMode::UTF8) {
        char glyph[3];
        append_bytes(out, glyph, encode_utf8(CP437_GLYPHS[character], glyph));
    } else {
        // A code page 437 terminal takes the bytes below 0x20, 127 and 0x80 to 0x9F for
        // controls: each goes out as a character it draws in their place.
        append_byte(out, static_cast<char>(cp437_drawable(character)));
    }
}
