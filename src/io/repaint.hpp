#pragma once
// Inside the console layer: the terminal lost the screen (a stop and resume, a resize),
// and all of it is drawn again from the model.
#include <cstdint>

// The whole screen drawn again in one write, in place of what was collected, then,
// while a read waits, what the terminal's echo had shown of the line being typed.
// Returns how many typed bytes came into the input.
int32_t repaint();
