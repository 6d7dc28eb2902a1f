/*
 * Writes a string as quoted JSON, escaping quotes, backslashes and control bytes; other bytes,
 * UTF-8 sequences included, pass unchanged.
 */
#include "json.hpp"

std::string json_string(const std::string& text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // One hex digit per half byte: a line feed, 0x0A, ends in 0a.
            out += "\\u00";
            out += HEX[byte >> 4U];
            out += HEX[byte & 15U];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}
