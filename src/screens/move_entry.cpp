#include "screens/move_entry.hpp"

#include "io/clock.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// Keeps its last contents between calls; the 2-character edit leaves the third a blank.
Field<3> move_field = padded<3>("");

bool is_digit(const char c) { return c >= '0' && c <= '9'; }

// The entry of a number, i or I in the field, as the move prompt reads it; false for anything else.
bool parse_move(const Field<3>& field, int32_t& entry) {
    const char c1 = field.bytes[0];
    const char c2 = field.bytes[1];
    if (c1 == 'i' || c1 == 'I') {
        entry = QUIT_ENTRY;
        return true;
    }
    if (is_digit(c1)) {
        entry = c1 - '0';
        return true;
    }
    if (c1 == '-' && is_digit(c2)) {
        entry = -(c2 - '0');
        return true;
    }
    return false;
}

// The reader's texts; English in the comments, for the translation.
constexpr Text MOVE_QUESTION = "Tvoj broj?";                         // "Your number?"
constexpr Text NOT_A_NUMBER = "Nije broj: upisi broj, ?, t ili i.";  // "Not a number: type a number, ?, t or i."
constexpr Text NOT_IN_COLUMN = " nije u tvom stupcu.";               // " is not in your column."
constexpr Text PC_IN_ROW = "PC u retku ";                            // "PC in row "
constexpr Text TAKES = " bira ";                                     // " takes "
constexpr Text FROM_COLUMN = " iz stupca ";                          // " from column "

}  // namespace

void enter_move(int32_t& entry) {
    for (;;) {
        // The blanks wipe the last entry; the second ">" puts the typing at column 4.
        write_record({" ", ESC "[22;3H>     ", ESC "[22;3H>", NO_ADVANCE});
        read_field(2, move_field);
        if (parse_move(move_field, entry)) {
            return;
        }
        // Anything else asks again without a word.
    }
}

void announce_pick(const int32_t& shown_value) {
    write_record({" ", ESC "[1;31m" ESC "[22;16HBiram:", iw(3, shown_value)});
    wait_seconds(2);
    write_record({" ", ESC "[0;37m" ESC "[22;16H         "});
}

void ask_move(int32_t& entry) {
    for (;;) {
        tell_question({MOVE_QUESTION, " "});
        read_field(2, move_field);
        if (parse_move(move_field, entry)) {
            return;
        }
        const char c1 = move_field.bytes[0];
        if (c1 == REPEAT_KEY || c1 == BOARD_KEY || c1 == BOARD_KEY - 'a' + 'A') {
            entry = c1 == REPEAT_KEY ? REPEAT_ENTRY : BOARD_ENTRY;
            return;
        }
        tell_line({NOT_A_NUMBER});
    }
}

void tell_refused(const int32_t& entry) { tell_line({whole(entry), NOT_IN_COLUMN}); }

void tell_pick(const int32_t& row, const int32_t& value, const int32_t& column) {
    tell_line({PC_IN_ROW, whole(row), TAKES, whole(value), FROM_COLUMN, whole(column), "."});
    wait_seconds(2);
}
