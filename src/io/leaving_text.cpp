// The way-out text: what leaves the terminal as the program found it.
#include "io/console.hpp"
#include "io/console_output.hpp"

namespace {

// Normal attributes, nothing concealed, and what else the output changed put back: the
// whole screen scrolling (after a scroll region was set), line wrap on (after it was
// turned off), and while the 40-column rows are marked double width, the cursor's row
// and those below it single width again, for the shell.
// Nothing at all where the program wrote no escape sequence: a terminal it believes
// cannot interpret them gets plain text only.
constexpr char NORMAL_RENDITION[] = ESC "[0m";
constexpr char WHOLE_SCREEN_SCROLLING[] = ESC "7" ESC "[r" ESC "8";
constexpr char WRAP_ON[] = ESC "[?7h";
constexpr Sequence SINGLE_WIDTH_BELOW = sequence(ESC "7" ESC "#5", ESC "[B" ESC "#5", PC_ROWS - 1, ESC "8");
static_assert(SINGLE_WIDTH_BELOW.length > 0);
// The worst case, every piece at once, is the capacity the back-ends size their copies by.
static_assert(static_cast<int32_t>(sizeof NORMAL_RENDITION + sizeof LINE_DRAWING_OFF + sizeof WHOLE_SCREEN_SCROLLING +
                                   sizeof WRAP_ON) -
                  4 + SINGLE_WIDTH_BELOW.length ==
              LEAVING_TEXT_CAPACITY);
char leaving[LEAVING_TEXT_CAPACITY];

}  // namespace

Text console_leaving_text() {
    // Put together here each time from plain flags, so that an interrupt handler may call it.
    const OutputChanges changes = output_changes();
    AppendBuffer out{leaving, sizeof leaving};
    const auto add = [&out](Text text) { append_bytes(out, text.bytes, text.length); };
    if (changes.escapes_written) {
        add(NORMAL_RENDITION);
        if (changes.eight_bit) {
            add(LINE_DRAWING_OFF);
        }
        if (changes.scroll_region_set) {
            add(WHOLE_SCREEN_SCROLLING);
        }
        if (changes.wrap_off) {
            add(WRAP_ON);
        }
        if (changes.double_width_rows) {
            add(Text(SINGLE_WIDTH_BELOW.bytes, SINGLE_WIDTH_BELOW.length));
        }
    }
    return Text(leaving, out.length);
}
