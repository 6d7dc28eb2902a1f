#pragma once
// Record layouts: the literal texts, Aw and Iw edits and the no-advance mark that
// one console or file record is built from or parsed by.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#define ESC "\x1b"

// A fixed-length byte text in code page 437, blank padded.
template <int32_t L>
struct Field {
    char bytes[L];
};

// A read-only view of a text of any length.
struct Text {
    const char* bytes;
    int32_t length;
    constexpr Text(const char* text_bytes, int32_t text_length) : bytes(text_bytes), length(text_length) {}
    template <std::size_t N>
    constexpr Text(const char (&literal)[N]) : bytes(literal), length(static_cast<int32_t>(N - 1)) {}
    template <int32_t L>
    constexpr Text(const Field<L>& field) : bytes(field.bytes), length(L) {}
};

// One piece of a constant text: a text as it stands, or a character repeated.
struct Piece {
    Text text;
    int32_t count;
    char fill;
    template <std::size_t N>
    constexpr Piece(const char (&literal)[N]) : text(literal), count(0), fill(' ') {}
    template <int32_t L>
    constexpr Piece(const Field<L>& field) : text(field), count(0), fill(' ') {}
    constexpr Piece(int32_t repeat, char character) : text("", 0), count(repeat), fill(character) {}
};

constexpr Piece repeated(int32_t count, char character) { return Piece(count, character); }

// The one way to build a constant text: the pieces in order, then blanks up to the
// field's length L. Pieces longer than the field do not compile.
template <int32_t L, typename... Pieces>
consteval Field<L> padded(const Pieces&... pieces) {
    const Piece list[] = {Piece(pieces)..., Piece(0, ' ')};
    Field<L> field{};
    int32_t k = 0;
    for (const Piece& piece : list) {
        if (k + piece.count + piece.text.length > L) {
            throw "text longer than its field";
        }
        for (int32_t c = 0; c < piece.count; ++c) {
            field.bytes[k++] = piece.fill;
        }
        for (int32_t c = 0; c < piece.text.length; ++c) {
            field.bytes[k++] = piece.text.bytes[c];
        }
    }
    for (; k < L; ++k) {
        field.bytes[k] = ' ';
    }
    return field;
}

// A writable view of a field, for reads.
struct FieldRef {
    char* bytes;
    int32_t length;
    constexpr FieldRef(char* field_bytes, int32_t field_length) : bytes(field_bytes), length(field_length) {}
    template <int32_t L>
    constexpr FieldRef(Field<L>& field) : bytes(field.bytes), length(L) {}
};

// One element of a layout written out. A string literal or a field stands for itself.
struct Edit {
    enum Kind : uint8_t { LITERAL, A, I, NO_ADVANCE_MARK };
    Kind kind;
    int32_t width;
    Text text;
    int32_t value;
    constexpr Edit(Kind edit_kind, int32_t edit_width, Text edit_text, int32_t edit_value)
        : kind(edit_kind), width(edit_width), text(edit_text), value(edit_value) {}
    template <std::size_t N>
    constexpr Edit(const char (&literal)[N]) : Edit(LITERAL, 0, Text(literal), 0) {}
    template <int32_t L>
    constexpr Edit(const Field<L>& field) : Edit(LITERAL, 0, Text(field), 0) {}
    constexpr Edit(Text literal) : Edit(LITERAL, 0, literal, 0) {}
};

constexpr Edit aw(int32_t w, Text text) { return Edit(Edit::A, w, text, 0); }
constexpr Edit iw(int32_t w, int32_t value) { return Edit(Edit::I, w, Text("", 0), value); }
// An integer item of a list record; its width comes from the list rule.
constexpr Edit number(int32_t value) { return Edit(Edit::I, 0, Text("", 0), value); }
// Iw in just the columns its decimal form needs, the sign included.
constexpr Edit whole(int32_t value) {
    int32_t width = value < 0 ? 2 : 1;
    for (int64_t rest = value < 0 ? -int64_t{value} : value; rest >= 10; rest /= 10) {
        ++width;
    }
    return iw(width, value);
}
inline constexpr Edit NO_ADVANCE(Edit::NO_ADVANCE_MARK, 0, Text("", 0), 0);

using Layout = std::initializer_list<Edit>;

// Records here are short (under 100 on the console, 80 in files); the capacity leaves room.
inline constexpr int32_t RECORD_CAPACITY = 256;

struct Record {
    char bytes[RECORD_CAPACITY];
    int32_t length;
    bool no_advance;
};

void begin_record(Record& record);
void append_text(Record& record, Text text);
// Iw (an iw edit): the decimal form right-justified in w columns, or w asterisks when it
// does not fit.
void append_integer(Record& record, const Edit& iw_edit);
void build_record(Layout layout, Record& record);

// One element of a layout read in.
struct ReadEdit {
    enum Kind : uint8_t { A, I };
    Kind kind;
    int32_t width;
    char* bytes;
    int32_t length;
    int32_t* value;
};

constexpr ReadEdit read_aw(int32_t w, FieldRef field) {
    return ReadEdit{ReadEdit::A, w, field.bytes, field.length, nullptr};
}
constexpr ReadEdit read_iw(int32_t w, int32_t& value) { return ReadEdit{ReadEdit::I, w, nullptr, 0, &value}; }

using ReadLayout = std::initializer_list<ReadEdit>;

// Fills the items from the visible characters of one record, in order; characters
// missing at the end count as blanks (text) or as nothing (integers).
// Returns false when an integer field is bad.
bool parse_record(const char* bytes, int32_t length, ReadLayout layout);
// The Aw rule into a field of length L.
void take_text(Text typed, int32_t w, FieldRef field);

bool text_equal(Text a, Text b);
// The text without its trailing blanks.
Text trimmed(Text text);
