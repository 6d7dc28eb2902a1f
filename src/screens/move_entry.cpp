#include "screens/move_entry.hpp"

#include "io/clock.hpp"
#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// The reader's texts (English in po/en.po).
constexpr Text MOVE_QUESTION = "Tvoj broj?";
constexpr Text NOT_A_NUMBER = "Nije broj: upisi broj, ?, t ili i.";
constexpr Text NOT_IN_COLUMN = " nije u tvom stupcu.";
constexpr Text PC_IN_ROW = "PC u retku ";
constexpr Text TAKES = " bira ";
constexpr Text FROM_COLUMN = " iz stupca ";

}  // namespace

int32_t enter_move() {
    for (;;) {
        // The blanks wipe the last entry; the second ">" puts the typing at column 4.
        write_record({" ", ESC "[22;3H>     ", ESC "[22;3H>", NO_ADVANCE});
        // Each read fills the whole field: the 2-character edit leaves the third a blank.
        Field<3> move_field{};
        read_field(2, move_field);
        // Only the first character counts, as for the digits: the leave key of the
        // language, and i in every language.
        if (is_key(Text(move_field.bytes, 1), LEAVE_KEY)) {
            return QUIT_ENTRY;
        }
        const int32_t entry = typed_entry(move_field.bytes[0], move_field.bytes[1]);
        if (entry != REFUSED_ENTRY) {
            return entry;
        }
        // Anything else asks again without a word.
    }
}

void wipe_move_entry() { write_record({" ", ESC "[22;3H     ", NO_ADVANCE}); }

void announce_pick(int32_t shown_value) {
    static constexpr Field<6> PICK = padded<6>("Biram:");
    write_record({" ", ESC "[1;31m" ESC "[22;16H", translated(PICK), iw(3, shown_value)});
    wait_seconds(2);
    write_record({" ", ESC "[0;37m" ESC "[22;16H         "});
}

void announce_finisher(int32_t shown_value, Row row, Column column) {
    announce_pick(shown_value);
    write_list({number(row.i), number(column.j)});
}

int32_t ask_move() {
    for (;;) {
        tell_question({translated(MOVE_QUESTION), " "});
        Field<3> move_field{};
        read_field(2, move_field);
        if (is_key(Text(move_field.bytes, 1), LEAVE_KEY)) {
            return QUIT_ENTRY;
        }
        const int32_t entry = typed_entry(move_field.bytes[0], move_field.bytes[1]);
        if (entry != REFUSED_ENTRY) {
            return entry;
        }
        const char c1 = move_field.bytes[0];
        if (c1 == REPEAT_KEY || c1 == BOARD_KEY || c1 == BOARD_KEY - 'a' + 'A') {
            return c1 == REPEAT_KEY ? REPEAT_ENTRY : BOARD_ENTRY;
        }
        tell_line({translated(NOT_A_NUMBER)});
    }
}

void tell_refused(int32_t entry) { tell_line({whole(entry), translated(NOT_IN_COLUMN)}); }

void tell_pick(Row row, int32_t value, Column column) {
    tell_line({translated(PC_IN_ROW), whole(row.i), translated(TAKES), whole(value), translated(FROM_COLUMN),
               whole(column.j), "."});
    wait_seconds(2);
}
