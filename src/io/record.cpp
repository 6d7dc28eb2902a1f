/*
 * Turns layouts into record bytes and record bytes back into values. build_record walks the edits
 * and appends each one's form, and each append stops at RECORD_CAPACITY, so a record that is too
 * long is cut without an error. parse_record moves one position through the bytes, handing each
 * field to take_text or parse_integer. text_equal and trimmed treat trailing blanks as padding.
 */
#include "io/record.hpp"

namespace {

// A zero or negative count adds nothing, so callers need not check their subtraction.
void append_copies(Record& record, char byte, int32_t count) {
    for (int32_t k = 0; k < count && record.length < RECORD_CAPACITY; ++k) {
        record.bytes[record.length++] = byte;
    }
}

// Blanks are skipped wherever they stand, so "1 2" reads as 12 and an empty or blank field as 0.
// On failure value keeps what it had.
bool parse_integer(const char* bytes, int32_t length, int32_t& value) {
    bool negative = false;
    bool seen_sign = false;
    bool seen_digit = false;
    int64_t magnitude = 0;
    for (int32_t k = 0; k < length; ++k) {
        const char c = bytes[k];
        if (c == ' ' || c == '\t') {
            continue;
        }
        if ((c == '+' || c == '-') && !seen_sign && !seen_digit) {
            seen_sign = true;
            negative = c == '-';
        } else if (c >= '0' && c <= '9') {
            seen_digit = true;
            magnitude = magnitude * 10 + (c - '0');
            // Checked at each digit, so the 64-bit magnitude cannot overflow. 2147483648 itself
            // passes here because it is valid after a minus; without one it is refused after the
            // loop.
            if (magnitude > 2147483648LL) {
                return false;
            }
        } else {
            return false;
        }
    }
    if (seen_sign && !seen_digit) {
        return false;
    }
    if (!negative && magnitude > 2147483647LL) {
        return false;
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

void begin_record(Record& record) {
    record.length = 0;
    record.no_advance = false;
}

void append_text(Record& record, Text text) {
    for (int32_t k = 0; k < text.length && record.length < RECORD_CAPACITY; ++k) {
        record.bytes[record.length++] = text.bytes[k];
    }
}

void append_integer(Record& record, const Edit& iw_edit) {
    const int32_t w = iw_edit.width;
    const int32_t value = iw_edit.value;
    char digits[12];
    int32_t count = 0;
    // Work in the negative range so that the most negative value has a form too.
    int32_t rest = value < 0 ? value : -value;
    do {
        // rest is zero or negative, so its remainder is too: for -42 the first digit is '0' + 2.
        // The digits come out last one first and are copied backwards below.
        digits[count++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    const int32_t needed = count + (value < 0 ? 1 : 0);
    // -42 needs three columns: width 5 gives two blanks and -42, width 2 gives two asterisks.
    if (needed > w) {
        append_copies(record, '*', w);
        return;
    }
    append_copies(record, ' ', w - needed);
    if (value < 0 && record.length < RECORD_CAPACITY) {
        record.bytes[record.length++] = '-';
    }
    while (count > 0 && record.length < RECORD_CAPACITY) {
        record.bytes[record.length++] = digits[--count];
    }
}

void build_record(Layout layout, Record& record) {
    begin_record(record);
    for (const Edit& edit : layout) {
        switch (edit.kind) {
        case Edit::LITERAL:
            append_text(record, edit.text);
            break;
        case Edit::A:
            // "HELLO" in width 3 becomes "HEL"; in width 7 it gets two blanks in front.
            if (edit.width <= edit.text.length) {
                append_text(record, Text(edit.text.bytes, edit.width));
            } else {
                append_copies(record, ' ', edit.width - edit.text.length);
                append_text(record, edit.text);
            }
            break;
        case Edit::I:
            append_integer(record, edit);
            break;
        case Edit::NO_ADVANCE_MARK:
            record.no_advance = true;
            break;
        }
    }
}

void take_text(Text typed, int32_t w, FieldRef field) {
    const char* bytes = typed.bytes;
    const int32_t length = typed.length;
    // A field wider than the item keeps its rightmost characters; a narrower one is blank filled.
    const int32_t skip = w > field.length ? w - field.length : 0;
    const int32_t take = w < field.length ? w : field.length;
    for (int32_t k = 0; k < field.length; ++k) {
        const int32_t at = skip + k;
        // With w 5 and a field of 3, "ABCDE" leaves "CDE"; with w 2, "AB" leaves "AB" and a blank.
        // Input shorter than w also ends in blanks.
        field.bytes[k] = k < take && at < length ? bytes[at] : ' ';
    }
}

bool parse_record(const char* bytes, int32_t length, ReadLayout layout) {
    int32_t at = 0;
    bool good = true;
    for (const ReadEdit& edit : layout) {
        const int32_t available = length - at > 0 ? length - at : 0;
        const int32_t width = edit.width > 0 ? edit.width : 0;
        int32_t field_length = width < available ? width : available;
        if (edit.kind == ReadEdit::A) {
            // The layout's full width is passed, not the clipped length, because take_text works
            // out from it which characters to keep.
            take_text(Text(bytes + at, field_length), edit.width, FieldRef(edit.bytes, edit.length));
            at += field_length;
        } else {
            // A comma ends an integer field early and is consumed with it.
            int32_t consumed = field_length;
            // With width 5, "12,34" yields 12 and consumes three bytes, so the next field starts
            // at 34.
            for (int32_t k = 0; k < field_length; ++k) {
                if (bytes[at + k] == ',') {
                    field_length = k;
                    consumed = k + 1;
                    break;
                }
            }
            // After the first bad integer the later ones are left unset, but the position still
            // advances and text fields are still filled.
            if (good && !parse_integer(bytes + at, field_length, *edit.value)) {
                good = false;
            }
            at += consumed;
        }
    }
    return good;
}

bool text_equal(Text a, Text b) {
    const int32_t common = a.length < b.length ? a.length : b.length;
    for (int32_t k = 0; k < common; ++k) {
        if (a.bytes[k] != b.bytes[k]) {
            return false;
        }
    }
    // What the longer text has beyond the common part must be blank: "AB" equals "AB  ", and an
    // empty text equals a blank one.
    const Text& longer = a.length > b.length ? a : b;
    for (int32_t k = common; k < longer.length; ++k) {
        if (longer.bytes[k] != ' ') {
            return false;
        }
    }
    return true;
}

// The result is a view of the same bytes, so it lasts only as long as they do; an all-blank text
// gives length 0.
Text trimmed(Text text) {
    int32_t length = text.length;
    while (length > 0 && text.bytes[length - 1] == ' ') {
        --length;
    }
    return Text(text.bytes, length);
}
