// The advice after the refusal on a POSIX system: the game wants a terminal emulator,
// which names itself in TERM, where the PC wanted its console driver.
#include "io/system.hpp"

const char* system_refusal_advice() {
    // On a line of its own; the program's last line end, on the standard output, ends it.
    return "\nStart dukalo in a terminal emulator (such as xterm): it sets TERM to its name.";
}
