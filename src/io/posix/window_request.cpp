// The window-size request of a VT terminal. A terminal that takes it resizes its window,
// and the new size reaches the program with SIGWINCH, whose handler ends a sleep early;
// most pseudo-terminals (tmux, screen, a terminal that forbids it) ignore it, and the
// wait ends after about a second.
#include <ctime>

#include "io/append_buffer.hpp"
#include "io/system.hpp"

namespace {

// Long enough for a window manager to resize a window, short beside a player's reading.
constexpr int32_t WAIT_SLICES = 50;
constexpr long SLICE_NANOSECONDS = 20L * 1000000L;

bool size_reached(int32_t rows, int32_t columns) {
    const WindowSize now = system_console_size();
    return now.rows >= rows && now.columns >= columns;
}

}  // namespace

bool system_console_ask_size(int32_t rows, int32_t columns) {
    char bytes[32];
    AppendBuffer request{bytes, sizeof bytes};
    append_string(request, "\x1b[8;");
    append_decimal(request, rows);
    append_byte(request, ';');
    append_decimal(request, columns);
    append_byte(request, 't');
    if (request.overflowed || system_console_write(request.bytes, request.length) != 0) {
        return false;
    }
    for (int32_t k = 0; k < WAIT_SLICES; ++k) {
        if (size_reached(rows, columns)) {
            return true;
        }
        // A resize's signal ends the slice early.
        struct timespec pause {
            0, SLICE_NANOSECONDS
        };
        (void)nanosleep(&pause, nullptr);
    }
    return size_reached(rows, columns);
}
