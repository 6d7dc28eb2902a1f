// The ANSI filter on any bytes the program could write, in each console mode. It must
// let out only the sequences the PC driver obeyed, whole, and characters a terminal
// shows: no C1 control, valid UTF-8 where the terminal takes UTF-8, in an 8-bit one only
// the locale's set and the G0 designations of the line-drawing set, and no more than
// FILTER_OUTPUT_LIMIT bytes for one byte in. The console's echo of the same bytes as
// typed keys holds to the same property, with no sequence at all and no control but
// CR LF for a line end, and ECHO_BYTES_PER_BYTE bytes at most for one byte in.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "io/ansi_filter.hpp"
#include "io/append_buffer.hpp"
#include "io/typed_input.hpp"

namespace {

// In a code page 437 locale no byte below 0x20 reaches the terminal but the controls the
// screens themselves use (and ESC opening a sequence that went through).
bool screens_control(unsigned char byte) { return byte == '\r' || byte == '\n'; }

// The controls that go through in a UTF-8 locale, ESC apart.
bool passed_control(unsigned char byte) { return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13; }

bool known_rendition(const std::string& value) {
    const size_t digits = value.find_first_not_of('0');
    if (digits != std::string::npos && value.size() - digits > 3) {
        return false;
    }
    const long number = value.empty() ? 0 : std::strtol(value.c_str(), nullptr, 10);
    return number == 0 || number == 1 || number == 4 || number == 5 || number == 7 || number == 8 ||
           (number >= 30 && number <= 37) || (number >= 40 && number <= 47);
}

bool only(const std::string& text, const char* allowed) { return text.find_first_not_of(allowed) == std::string::npos; }

// The length of the sequence the PC driver obeyed that starts at k (an ESC), or 0.
// ESC[2J always comes with the home that the PC driver added.
size_t passed_sequence(const std::string& out, size_t k, char& wrap) {
    if (k + 1 >= out.size()) {
        return 0;
    }
    if (out[k + 1] == '7' || out[k + 1] == '8') {
        return 2;
    }
    if (out[k + 1] != '[') {
        return 0;
    }
    size_t end = k + 2;
    while (end < out.size() && only(std::string(1, out[end]), "0123456789;=?")) {
        ++end;
    }
    if (end >= out.size()) {
        return 0;
    }
    const std::string parameters = out.substr(k + 2, end - k - 2);
    const char final = out[end];
    const size_t length = end - k + 1;
    const auto semicolons = std::count(parameters.begin(), parameters.end(), ';');
    switch (final) {
    case 'H':
    case 'f':
        return only(parameters, "0123456789;") && semicolons <= 1 ? length : 0;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        return only(parameters, "0123456789") ? length : 0;
    case 'K':
        return parameters.empty() ? length : 0;
    case 'J':
        return parameters == "2" && out.compare(end + 1, 3, "\x1b[H") == 0 ? length : 0;
    case 'm': {
        if (!only(parameters, "0123456789;")) {
            return 0;
        }
        size_t start = 0;
        for (;;) {
            const size_t stop = parameters.find(';', start);
            if (!known_rendition(parameters.substr(start, stop == std::string::npos ? stop : stop - start))) {
                return 0;
            }
            if (stop == std::string::npos) {
                return length;
            }
            start = stop + 1;
        }
    }
    case 'h':
    case 'l':
        if (parameters == "?7") {
            wrap = final;
            return length;
        }
        return 0;
    default:
        return 0;
    }
}

// Well-formed UTF-8 of code points below 0x10000, none of them a C1 control.
void check_utf8(const std::string& out) {
    size_t k = 0;
    while (k < out.size()) {
        const auto lead = static_cast<unsigned char>(out[k]);
        uint32_t code = 0;
        size_t count = 0;
        if (lead < 0x80) {
            code = lead;
            count = 1;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            code = lead & 0x1Fu;
            count = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            code = lead & 0x0Fu;
            count = 3;
        } else {
            FUZZ_CHECK(false && "a byte that starts no UTF-8 character");
        }
        FUZZ_CHECK(k + count <= out.size());
        for (size_t c = 1; c < count; ++c) {
            const auto next = static_cast<unsigned char>(out[k + c]);
            FUZZ_CHECK((next & 0xC0) == 0x80);
            code = (code << 6) | (next & 0x3Fu);
        }
        FUZZ_CHECK(count < 3 || code >= 0x800);
        FUZZ_CHECK(code < 0x80 || code > 0x9F);
        k += count;
    }
}

// The characters of a terminal's own text: in a code page 437 locale no C1 control, no
// shift, no DEL, no C0 control but the screens' own.
void check_code_page_text(unsigned char byte) {
    FUZZ_CHECK(byte < 0x80 || byte > 0x9F);
    FUZZ_CHECK(byte != 0x0E && byte != 0x7F);
    FUZZ_CHECK(byte >= 0x20 || screens_control(byte));
}

// The echo of the bytes typed, in the mode.
void check_echo(ConsoleMode mode, const uint8_t* typed, size_t count) {
    std::vector<char> room(ECHO_BYTES_PER_BYTE * count + 1);
    AppendBuffer buffer{room.data(), static_cast<int32_t>(room.size() - 1)};
    echo_typed(mode, reinterpret_cast<const char*>(typed), static_cast<int32_t>(count), buffer);
    FUZZ_CHECK(!buffer.overflowed);
    const std::string out(room.data(), static_cast<size_t>(buffer.length));
    for (size_t k = 0; k < out.size(); ++k) {
        const auto byte = static_cast<unsigned char>(out[k]);
        FUZZ_CHECK(byte != 27);
        // A line end only as CR LF.
        FUZZ_CHECK(byte != '\r' || (k + 1 < out.size() && out[k + 1] == '\n'));
        FUZZ_CHECK(byte != '\n' || (k > 0 && out[k - 1] == '\r'));
        if (mode == ConsoleMode::UTF8) {
            FUZZ_CHECK(byte >= 0x20 || screens_control(byte));
            FUZZ_CHECK(byte != 0x7F);
        } else {
            check_code_page_text(byte);
        }
    }
    if (mode == ConsoleMode::UTF8) {
        check_utf8(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    AnsiFilter filter;
    constexpr ConsoleMode MODES[] = {ConsoleMode::UTF8, ConsoleMode::CP437, ConsoleMode::RAW, ConsoleMode::EIGHT_BIT};
    constexpr EightBitSet SETS[] = {EightBitSet::ASCII, EightBitSet::LATIN_1, EightBitSet::LATIN_9};
    filter.mode = MODES[data[0] % 4];
    if (filter.mode == ConsoleMode::EIGHT_BIT) {
        filter.eight_bit_set = SETS[(data[0] / 4) % 3];
    }
    std::string out;
    // Exactly the room the header promises, so that one byte more is an overflow.
    std::vector<char> room(FILTER_OUTPUT_LIMIT);
    for (size_t k = 1; k < size; ++k) {
        const int32_t length = filter_byte(filter, data[k], room.data());
        FUZZ_CHECK(length >= 0 && length <= FILTER_OUTPUT_LIMIT);
        out.append(room.data(), static_cast<size_t>(length));
    }
    check_echo(filter.mode, data + 1, size - 1);
    if (filter.mode == ConsoleMode::RAW) {
        FUZZ_CHECK(out == std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        return 0;
    }
    char wrap = 'h';
    for (size_t k = 0; k < out.size(); ++k) {
        const auto byte = static_cast<unsigned char>(out[k]);
        // An 8-bit terminal's G0 designations: the line-drawing set or ASCII.
        if (filter.mode == ConsoleMode::EIGHT_BIT &&
            (out.compare(k, 3, LINE_DRAWING_ON) == 0 || out.compare(k, 3, LINE_DRAWING_OFF) == 0)) {
            k += 2;
            continue;
        }
        if (byte == 27) {
            const size_t length = passed_sequence(out, k, wrap);
            if (length == 0) {
                std::fprintf(stderr, "not a passed sequence at %zu:", k);
                for (size_t c = k; c < out.size() && c < k + 24; ++c) std::fprintf(stderr, " %02x", out[c] & 0xFF);
                std::fprintf(stderr, "\n");
            }
            FUZZ_CHECK(length > 0);
            k += length - 1;
            continue;
        }
        if (filter.mode == ConsoleMode::UTF8) {
            FUZZ_CHECK(byte >= 0x20 || passed_control(byte));
        } else if (filter.mode == ConsoleMode::EIGHT_BIT) {
            // An 8-bit terminal: no C1 control, nothing but the locale's set and the controls.
            FUZZ_CHECK(byte < 0x80 || byte >= 0xA0);
            FUZZ_CHECK(byte != 0x0E && byte != 0x0F && byte != 0x7F);
            FUZZ_CHECK(byte >= 0x20 || passed_control(byte));
            FUZZ_CHECK(filter.eight_bit_set != EightBitSet::ASCII || byte < 0x80);
        } else {
            check_code_page_text(byte);
        }
    }
    if (filter.mode == ConsoleMode::UTF8) {
        check_utf8(out);
    }
    FUZZ_CHECK(filter.wrap_off == (wrap == 'l'));
    return 0;
}
