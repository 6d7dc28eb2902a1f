// The page lays its terminal out for the PC's screen itself: there is no window to ask.
#include "io/system.hpp"

bool system_console_ask_size(int32_t /*rows*/, int32_t /*columns*/) { return false; }
