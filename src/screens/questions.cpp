#include "screens/questions.hpp"

#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// English in the comments, for the translation.
constexpr Text SIZE_ANSWERS[] = {
    "a 6 x 6,",  // "a 6 x 6,"
    "b 7 x 7,",  // "b 7 x 7,"
    "c 8 x 8,",  // "c 8 x 8,"
    "d 9 x 9,",  // "d 9 x 9,"
    "i izlaz.",  // "i leaves."
};
constexpr Text SIZE_QUESTION = "Izaberi velicinu polja:";       // "Choose the size of the board:"
constexpr Text SIZE_REFUSED = "Upisi a, b, c, d, i ili ?.";     // "Type a, b, c, d, i or ?."
constexpr Text NAME_QUESTION = "Vase cijenjeno ime, molim:";    // "Your esteemed name, please:"
constexpr Text NAME_FACTS = "Ime do 8 znakova ide u tablicu.";  // "A name of up to 8 goes in the table."
constexpr Text REPLAY_QUESTION = "Jos jednom (d/n) ?";          // "Once more (d/n) ?"
constexpr Text EXIT_LINES[] = {
    "Hvala na igri i dovidjenja !",      // "Thank you for the game, goodbye !"
    "Special thanks to Lucija Horat !",  // "Special thanks to Lucija Horat !"
};

}  // namespace

void tell_size_menu() {
    for (const Text& line : SIZE_ANSWERS) {
        tell_line({line});
    }
}

void ask_size() { tell_question({SIZE_QUESTION, " "}); }

void tell_size_refused() { tell_line({SIZE_REFUSED}); }

void ask_name() { tell_question({NAME_QUESTION, " "}); }

void tell_name_facts() { tell_line({NAME_FACTS}); }

void ask_replay() { tell_question({REPLAY_QUESTION, " "}); }

void tell_exit() {
    for (const Text& line : EXIT_LINES) {
        tell_line({line});
    }
}
