// The console's start: the mode from the locale and what the terminal is known to do.
// The rest of the console layer is one unit a job: console_output (the collected
// output and its one write), console_input (typed lines), repaint, leaving_text (the
// way out), console_command and console_exit.
#include "io/console.hpp"

#include "io/console_input.hpp"
#include "io/console_output.hpp"
#include "io/environment.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"

namespace {

bool interprets_escapes = false;

}  // namespace

void console_start(ConsoleOutput written) {
    ConsoleFacts facts{false, EightBitSet::NONE, false, 0, 0, false};
    system_console_start(facts);
    const bool lines_only = written == ConsoleOutput::LINES;
    if (!facts.locale_is_cp437 && facts.eight_bit_set != EightBitSet::NONE) {
        output_start(ConsoleMode::EIGHT_BIT, facts.eight_bit_set);
    } else {
        output_start(facts.locale_is_cp437 ? ConsoleMode::CP437 : ConsoleMode::UTF8, EightBitSet::NONE);
    }
    output_lines_only(lines_only);
    interprets_escapes = facts.interprets_escapes;
    output_double_width(double_width_wanted(environment(), facts.draws_double_width));
    // Where the console is not known to interpret escape sequences, the region waits
    // for the program's first one (after the driver check has found the driver).
    if (facts.rows > PC_ROWS && !lines_only) {
        output_want_scroll_region();
    }
}

bool console_interprets_escapes() { return interprets_escapes || term_names_terminal(); }

void console_attach(int in_fd, int out_fd, ConsoleMode mode) {
    system_console_attach(ConsoleFiles{in_fd, out_fd});
    // The tests' 8-bit terminal: the C locale's ASCII.
    output_start(mode, EightBitSet::ASCII);
    input_start();
}
