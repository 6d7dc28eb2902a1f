#include "screens/move_entry.hpp"

#include "io/clock.hpp"
#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// Keeps its last contents between calls; the 2-character edit leaves the third a blank.
Field<3> move_field = padded<3>("");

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
