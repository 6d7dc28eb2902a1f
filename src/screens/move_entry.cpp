#include "screens/move_entry.hpp"

#include "io/clock.hpp"
#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// Keeps its last contents between calls; the 2-character edit leaves the third a blank.
Field<3> move_field = padded<3>("");

// The reader's texts (English in po/en.po).
constexpr Text MOVE_QUESTION = "Tvoj broj?";
constexpr Text NOT_A_NUMBER = "Nije broj: upisi broj, ?, t ili i.";
constexpr Text NOT_IN_COLUMN = " nije u tvom stupcu.";
constexpr Text PC_IN_ROW = "PC u retku ";
constexpr Text TAKES = " bira ";
constexpr Text FROM_COLUMN = " iz stupca ";

}  // namespace

void enter_move(int32_t& entry) {
    for (;;) {
        // The blanks wipe the last entry; the second ">" puts the typing at column 4.
        write_record({" ", ESC "[22;3H>     ", ESC "[22;3H>", NO_ADVANCE});
        read_field(2, move_field);
        // Only the first character counts, as for the digits: the leave key of the
        // language, and i in every language.
        if (is_key(Text(move_field.bytes, 1), LEAVE_KEY, "i")) {
            entry = QUIT_ENTRY;
            return;
        }
        entry = typed_entry(move_field.bytes[0], move_field.bytes[1]);
        if (entry != REFUSED_ENTRY) {
            return;
        }
        // Anything else asks again without a word.
    }
}

void announce_pick(const int32_t& shown_value) {
    static constexpr Field<6> PICK = padded<6>("Biram:");
    write_record({" ", ESC "[1;31m" ESC "[22;16H", translated(PICK), iw(3, shown_value)});
    wait_seconds(2);
    write_record({" ", ESC "[0;37m" ESC "[22;16H         "});
}

void ask_move(int32_t& entry) {
    for (;;) {
        tell_question({translated(MOVE_QUESTION), " "});
        read_field(2, move_field);
        if (is_key(Text(move_field.bytes, 1), LEAVE_KEY, "i")) {
            entry = QUIT_ENTRY;
            return;
        }
        entry = typed_entry(move_field.bytes[0], move_field.bytes[1]);
        if (entry != REFUSED_ENTRY) {
            return;
        }
        const char c1 = move_field.bytes[0];
        if (c1 == REPEAT_KEY || c1 == BOARD_KEY || c1 == BOARD_KEY - 'a' + 'A') {
            entry = c1 == REPEAT_KEY ? REPEAT_ENTRY : BOARD_ENTRY;
            return;
        }
        tell_line({translated(NOT_A_NUMBER)});
    }
}

void tell_refused(const int32_t& entry) { tell_line({whole(entry), translated(NOT_IN_COLUMN)}); }

void tell_pick(const int32_t& row, const int32_t& value, const int32_t& column) {
    tell_line({translated(PC_IN_ROW), whole(row), translated(TAKES), whole(value), translated(FROM_COLUMN),
               whole(column), "."});
    wait_seconds(2);
}
