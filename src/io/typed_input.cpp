#include "io/typed_input.hpp"

#include "io/cp437.hpp"

namespace {

// A C0 control or DEL, shown as the terminal's echo shows it.
void echo_control(unsigned char byte, AppendBuffer& out) {
    if (byte == '\n') {
        append_string(out, "\r\n");
        return;
    }
    append_byte(out, '^');
    append_byte(out, byte == 0x7F ? '?' : static_cast<char>(byte + 64));
}

bool is_c0_or_delete(uint32_t code) { return code < 0x20 || code == 0x7F; }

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

}  // namespace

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
