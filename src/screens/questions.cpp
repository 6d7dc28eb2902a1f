/*
 * Puts the run's questions to the reader as lines of text, without cursor positioning. Each text
 * is a constant that goes through translated() only when it is told, and no state is kept between
 * calls, so the caller decides the order and the repeats.
 */
#include "screens/questions.hpp"

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

namespace {

// The reader's texts (English in po/en.po).
constexpr Text SIZE_ANSWERS[] = {
    "a 6 x 6,", "b 7 x 7,", "c 8 x 8,", "d 9 x 9,", "i izlaz.",
};
constexpr Text SIZE_QUESTION = "Izaberi velicinu polja:";
// Names the keys of SIZE_ANSWERS and adds ?, so a changed menu key must change here too.
constexpr Text SIZE_REFUSED = "Upisi a, b, c, d, i ili ?.";
constexpr Text NAME_QUESTION = "Vase cijenjeno ime, molim:";
constexpr Text NAME_FACTS = "Ime do 8 znakova ide u tablicu.";
constexpr Text REPLAY_QUESTION = "Jos jednom (d/n) ?";
constexpr Text EXIT_LINES[] = {
    "Hvala na igri i dovidjenja !",
    "Special thanks to Lucija Horat !",
};

}  // namespace

void tell_size_menu() {
    for (const Text& line : SIZE_ANSWERS) {
        tell_line({translated(line)});
    }
}

void ask_size() { tell_question({translated(SIZE_QUESTION), " "}); }

void tell_size_refused() { tell_line({translated(SIZE_REFUSED)}); }

void ask_name() { tell_question({translated(NAME_QUESTION), " "}); }

void tell_name_facts() { tell_line({translated(NAME_FACTS)}); }

void ask_replay() { tell_question({translated(REPLAY_QUESTION), " "}); }

void tell_exit() {
    for (const Text& line : EXIT_LINES) {
        tell_line({translated(line)});
    }
}
