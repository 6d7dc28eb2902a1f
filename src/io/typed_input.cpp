/*
 * Turns typed keys into an edited line and into the bytes that show it. edit_line takes one key at
 * a time, changes the EditedLine in place and appends its echo to out; echo_typed shows a whole
 * stretch of bytes at once. Erasing runs the same echo again to learn how many columns to rub out,
 * so the two must stay in step. In UTF-8 mode line.incomplete carries from key to key how many
 * bytes at the line's end are stored but not yet shown.
 */
#include "io/typed_input.hpp"

#include "io/cp437.hpp"

namespace {

// A C0 control or DEL, shown as the terminal's echo shows it.
void echo_control(unsigned char byte, AppendBuffer& out) {
    if (byte == '\n') {
        append_string(out, "\r\n");
        return;
    }
    // Byte 3 gives 3 + 64 = 67, shown as ^C. DEL would give 191, so it has its own character.
    append_byte(out, '^');
    append_byte(out, byte == 0x7F ? '?' : static_cast<char>(byte + 64));
}

bool is_c0_or_delete(uint32_t code) { return code < 0x20 || code == 0x7F; }

// start stays on the first byte of the character being read, so that a whole one can be copied
// from the typed bytes once its last byte is in.
void echo_utf8(const char* typed, int32_t count, AppendBuffer& out) {
    Utf8Decoder decoder;
    int32_t start = 0;
    int32_t k = 0;
    while (k < count) {
        const auto byte = static_cast<unsigned char>(typed[k]);
        switch (utf8_step(decoder, byte, Utf8Policy::WELL_FORMED)) {
        case Utf8Step::PENDING:
            ++k;
            break;
        case Utf8Step::CHARACTER:
            if (is_c0_or_delete(decoder.code)) {
                // A code this low is a single byte in UTF-8, so byte is the whole character.
                echo_control(byte, out);
            } else if ((decoder.code >= 0x80 && decoder.code <= 0x9F) || decoder.code > 0xFFFF) {
                append_byte(out, '?');
            } else {
                append_bytes(out, typed + start, k + 1 - start);
            }
            start = ++k;
            break;
        case Utf8Step::BROKEN:
            // The byte begins afresh.
            append_byte(out, '?');
            // k stays where it is: the byte that broke the sequence is decoded again as a possible
            // first byte.
            start = k;
            break;
        case Utf8Step::INVALID:
            append_byte(out, '?');
            start = ++k;
            break;
        }
    }
    if (start < count) {
        // A character cut short at the end.
        append_byte(out, '?');
    }
}

// The columns that the echo of the bytes takes.
int32_t echo_columns(ConsoleMode mode, const char* typed, int32_t count) {
    // Enough for four typed bytes, the longest UTF-8 character; the caller passes no more.
    char shown[ECHO_BYTES_PER_BYTE * 4];
    AppendBuffer out{shown, sizeof shown};
    echo_typed(mode, typed, count, out);
    int32_t columns = 0;
    for (int32_t k = 0; k < out.length; ++k) {
        // UTF-8 continuation bytes take no column: C3 A9 counts 1, while ^C counts 2.
        if (mode != ConsoleMode::UTF8 || (static_cast<unsigned char>(shown[k]) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return columns;
}

// The bytes are one well-formed character.
bool one_character(const char* bytes, int32_t count) {
    Utf8Decoder decoder;
    for (int32_t k = 0; k < count; ++k) {
        const Utf8Step step = utf8_step(decoder, static_cast<unsigned char>(bytes[k]), Utf8Policy::WELL_FORMED);
        if (step != Utf8Step::PENDING) {
            // A character that ends before the last byte does not count: 41 A9 fails at its first
            // byte.
            return step == Utf8Step::CHARACTER && k == count - 1;
        }
    }
    return false;
}

void erase_character(ConsoleMode mode, EditedLine& line, AppendBuffer& out) {
    if (line.incomplete > 0) {
        // Never shown.
        line.length -= line.incomplete;
        line.incomplete = 0;
        return;
    }
    if (line.length == 0) {
        return;
    }
    int32_t start = line.length - 1;
    if (mode == ConsoleMode::UTF8) {
        int32_t lead = start;
        // Steps back over continuation bytes, to four bytes from the end at most. If those bytes
        // are not one character, only the last byte is erased.
        while (lead > 0 && line.length - lead < 4 && (static_cast<unsigned char>(line.bytes[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        if (one_character(line.bytes + lead, line.length - lead)) {
            start = lead;
        }
    }
    // Measured before the line is cut, while its length still covers the bytes to erase.
    const int32_t columns = echo_columns(mode, line.bytes + start, line.length - start);
    line.length = start;
    for (int32_t k = 0; k < columns; ++k) {
        append_string(out, "\b \b");
    }
}

bool last_is_blank(const EditedLine& line) { return line.length > 0 && line.bytes[line.length - 1] == ' '; }

// A key added to a UTF-8 line: a character shows once it is whole (or known broken).
void echo_utf8_key(EditedLine& line, AppendBuffer& out) {
    ++line.incomplete;
    for (;;) {
        // The unshown bytes are decoded from their start at each key, so no decoder has to be kept
        // between keys.
        const char* start = line.bytes + line.length - line.incomplete;
        Utf8Decoder decoder;
        Utf8Step step = Utf8Step::PENDING;
        for (int32_t k = 0; k < line.incomplete; ++k) {
            step = utf8_step(decoder, static_cast<unsigned char>(start[k]), Utf8Policy::WELL_FORMED);
        }
        if (step == Utf8Step::PENDING) {
            return;
        }
        if (step != Utf8Step::BROKEN) {
            echo_utf8(start, line.incomplete, out);
            line.incomplete = 0;
            return;
        }
        // What came before the key is broken; the key begins afresh.
        echo_utf8(start, line.incomplete - 1, out);
        // E2 82 followed by A shows one ? for the two bytes, then the second pass shows the A.
        line.incomplete = 1;
    }
}

}  // namespace

KeyEffect edit_line(ConsoleMode mode, const EditKeys& keys, EditedLine& line, unsigned char key, AppendBuffer& out) {
    if (key == '\n') {
        if (line.length == line.capacity) {
            --line.length;
        }
        line.bytes[line.length++] = '\n';
        line.incomplete = 0;
        echo_control(key, out);
        return KeyEffect::LINE_ENDED;
    }
    // A zero in keys matches nothing, here and below, so a typed NUL goes into the line like other
    // characters and shows as ^@.
    if (key != 0 && key == keys.end_of_input) {
        // On a line with characters the key only hands them over, which changes nothing here.
        return line.length == 0 ? KeyEffect::INPUT_ENDED : KeyEffect::TYPED;
    }
    if (key == 0x7F || key == '\b' || (key != 0 && key == keys.erase)) {
        erase_character(mode, line, out);
    } else if (key != 0 && key == keys.kill) {
        while (line.length > 0) {
            erase_character(mode, line, out);
        }
    } else if (key != 0 && key == keys.word_erase) {
        // Blanks first, then the word before them: "ab cd  " becomes "ab ". Only a space separates
        // words.
        while (last_is_blank(line)) {
            erase_character(mode, line, out);
        }
        while (line.length > 0 && !last_is_blank(line)) {
            erase_character(mode, line, out);
        }
    } else if (line.length < line.capacity - 1) {
        // The last byte of the capacity is kept for the line end; a key that finds no room is
        // dropped without an echo.
        line.bytes[line.length++] = static_cast<char>(key);
        if (mode == ConsoleMode::UTF8 && (key >= 0x80 || line.incomplete > 0)) {
            echo_utf8_key(line, out);
        } else {
            const char typed = static_cast<char>(key);
            echo_typed(mode, &typed, 1, out);
        }
    }
    return KeyEffect::TYPED;
}

void echo_typed(ConsoleMode mode, const char* typed, int32_t count, AppendBuffer& out) {
    if (mode == ConsoleMode::UTF8) {
        echo_utf8(typed, count, out);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        const auto byte = static_cast<unsigned char>(typed[k]);
        if (is_c0_or_delete(byte)) {
            echo_control(byte, out);
        } else {
            append_byte(out, static_cast<char>(cp437_drawable(byte)));
        }
    }
}
