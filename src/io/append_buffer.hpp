#pragma once
// Bytes appended to a fixed buffer: what does not fit is dropped, and the buffer says
// so, so that nothing is ever written past its end.
#include <cstdint>

struct AppendBuffer {
    char* bytes;
    int32_t capacity;
    int32_t length = 0;
    // Something did not fit.
    bool overflowed = false;
};

constexpr void append_byte(AppendBuffer& buffer, char byte) {
    if (buffer.length < buffer.capacity) {
        buffer.bytes[buffer.length++] = byte;
    } else {
        buffer.overflowed = true;
    }
}

constexpr void append_bytes(AppendBuffer& buffer, const char* bytes, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        append_byte(buffer, bytes[k]);
    }
}

// A text up to its zero byte.
constexpr void append_string(AppendBuffer& buffer, const char* text) {
    while (*text != '\0') {
        append_byte(buffer, *text++);
    }
}

// A number of 0 or more in decimal.
constexpr void append_decimal(AppendBuffer& buffer, int32_t value) {
    char digits[12];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) {
        append_byte(buffer, digits[--count]);
    }
}
