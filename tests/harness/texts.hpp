#pragma once
// Texts as the tests expect them, built independently of the program: blank padding,
// runs of blanks, Iw edits, and fields to and from strings.
#include <cstdint>
#include <string>
#include <vector>

#include "io/record.hpp"

inline std::string blanks(size_t count) { return std::string(count, ' '); }

// The longest way-out text, before its line end: normal colours, the scroll region of a
// window taller than 25 rows undone, line wrap on again, and the 25 rows of a 40-column
// screen at double width made single width, the cursor kept.
inline std::string longest_way_out() {
    std::string text =
        "\x1b[0m\x1b"
        "7\x1b[r\x1b"
        "8\x1b[?7h\x1b"
        "7\x1b#5";
    for (int row = 2; row <= 25; ++row) {
        text += "\x1b[B\x1b#5";
    }
    return text +
           "\x1b"
           "8";
}

// Bytes as a failing test shows them: ESC, CR and LF spelled out.
inline std::string printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        out += c == '\x1b' ? std::string("ESC")
               : c == '\r' ? std::string("\\r")
               : c == '\n' ? std::string("\\n")
                           : std::string(1, c);
    }
    return out;
}

// The text cut or blank padded to length characters, as an Aw field holds it.
inline std::string padded_to(std::string text, size_t length) {
    text.resize(length, ' ');
    return text;
}

// A number as an Iw edit shows it: right-justified in w columns, w asterisks when it does not fit.
inline std::string iw_text(size_t w, int32_t value) {
    const std::string digits = std::to_string(value);
    return digits.size() > w ? std::string(w, '*') : blanks(w - digits.size()) + digits;
}
inline std::string i2(int32_t value) { return iw_text(2, value); }
inline std::string i4(int32_t value) { return iw_text(4, value); }

// The records, each followed by the line end: a file's bytes, or a run of list records.
inline std::string joined(const std::vector<std::string>& records, const std::string& line_end = "\r\n") {
    std::string bytes;
    for (const std::string& record : records) {
        bytes += record + line_end;
    }
    return bytes;
}

template <int32_t L>
Field<L> field_of(const std::string& text) {
    Field<L> field;
    const std::string bytes = padded_to(text, static_cast<size_t>(L));
    for (size_t k = 0; k < static_cast<size_t>(L); ++k) {
        field.bytes[k] = bytes[k];
    }
    return field;
}

template <int32_t L>
std::string text_of(const Field<L>& field) {
    return std::string(field.bytes, static_cast<size_t>(L));
}

// What a death test expects on the error output: the report of a failed file operation,
// "run-time error Fcode: STATEMENT(name)" and a line of explanation.
inline std::string error_report(int code, const std::string& statement, const std::string& name) {
    std::string quoted;
    for (const char c : name) {
        if (std::string(".()[]{}*+?^$|\\").find(c) != std::string::npos) {
            quoted += '\\';
        }
        quoted += c;
    }
    return "^\nrun-time error F" + std::to_string(code) + ": " + statement + "\\(" + quoted + "\\)\n- [a-z].*\n$";
}
