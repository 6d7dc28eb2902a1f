// A Windows console's size is its own (its properties, or Windows Terminal's): the
// program does not ask for another.
#include "io/system.hpp"

bool system_console_ask_size(int32_t /*rows*/, int32_t /*columns*/) { return false; }
