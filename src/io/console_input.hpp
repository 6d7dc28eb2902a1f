#pragma once
// Inside the console layer: the input, the typed bytes taken out of the system's line
// input and not read yet, and how that line input takes the keys meanwhile.
#include <cstdint>

#include "io/record.hpp"

inline constexpr int32_t INPUT_CAPACITY = 4096;

// Nothing typed, the keys kept unseen.
void input_start();
// For a repaint: while a read waits, what the terminal's echo showed of the line being
// typed comes into the input, to be shown again after the screen (else nothing).
Text input_take_echoed();
