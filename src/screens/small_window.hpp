#pragma once
#include "io/console.hpp"

// The small window's notice: the window's size and the PC screen's, and what to do,
// broken between words to the window's width, each line shorter than the window (a full
// one would wrap early on some terminals), ending with a line end. Written straight to
// the console where the cursor stands, before any screen.
void show_small_window(WindowSize window);
