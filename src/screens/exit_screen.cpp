#include "screens/exit_screen.hpp"

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"
#include "screens/lines.hpp"

namespace {

// One list record a line.
constexpr Text EXIT_SCREEN[] = {
    ESC "[=3h" ESC "[0m",
    "Hvala na igri i dovidjenja !",
    "Special thanks to " ESC "[5mLucija Horat" ESC "[0m !",
};

// The reader's texts (English in po/en.po).
constexpr Text EXIT_LINES[] = {
    "Hvala na igri i dovidjenja !",
    "Special thanks to Lucija Horat !",
};

}  // namespace

void show_exit_screen() { write_lines(EXIT_SCREEN); }

void tell_exit() {
    for (const Text& line : EXIT_LINES) {
        tell_line({translated(line)});
    }
}
