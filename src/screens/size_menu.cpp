/*
 * Offers the board sizes in two forms: a drawn menu with a separate prompt, and lines for the
 * reader. Both keep no state, so the prompt can be repeated without the menu.
 */
#include "screens/size_menu.hpp"

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"
#include "screens/lines.hpp"

namespace {

// One list record a line.
constexpr Text SIZE_MENU[] = {
    ESC "[=1h" ESC "[36m",
    "  Izaberi velicinu polja:",
    " ",
    " ",
    " ",
    "a) 6x6",
    " ",
    "  b) 7x7",
    " ",
    "    c) 8x8",
    " ",
    "      d) 9x9",
};

// The reader's texts (English in po/en.po).
constexpr Text SIZE_ANSWERS[] = {
    "a 6 x 6,", "b 7 x 7,", "c 8 x 8,", "d 9 x 9,", "i izlaz.",
};
constexpr Text SIZE_QUESTION = "Izaberi velicinu polja:";
constexpr Text SIZE_REFUSED = "Upisi a, b, c, d, i ili ?.";

}  // namespace

void show_size_menu() { write_lines(SIZE_MENU); }

// The eight blanks cover columns 7 to 14 and wipe what was typed there before; the cursor then
// returns to column 8, one blank after ">>>".
void show_size_prompt() { write_record({" ", ESC "[20;3H >>>        " ESC "[20;8H", NO_ADVANCE}); }

void tell_size_menu() {
    for (const Text& line : SIZE_ANSWERS) {
        tell_line({translated(line)});
    }
}

void ask_size() { tell_question({translated(SIZE_QUESTION), " "}); }

void tell_size_refused() { tell_line({translated(SIZE_REFUSED)}); }
