/*
 * Asks for the player's name, by cursor positioning on the screen or as plain lines for the
 * reader.
 */
#include "screens/name_prompt.hpp"

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// The reader's texts (English in po/en.po).
constexpr Text NAME_QUESTION = "Vase cijenjeno ime, molim:";
constexpr Text NAME_FACTS = "Ime do 8 znakova ide u tablicu.";

}  // namespace

void show_name_prompt() {
    write_list({ESC "[2J"});
    // The ">>>" fills columns 15 to 17, so the eight reversed blanks start at column 18, where the
    // cursor returns.
    write_record({" ", ESC "[32m", translated("Vase cijenjeno ime, molim: "),
                  ESC "[20;15H>>>" ESC "[7m        " ESC "[20;18H", NO_ADVANCE});
}

void ask_name() { tell_question({translated(NAME_QUESTION), " "}); }

void tell_name_facts() { tell_line({translated(NAME_FACTS)}); }
