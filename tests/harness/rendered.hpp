#pragma once
// What the program's own code writes, as a user sees it: a call run on a Capture of the
// console, its whole output rendered by a Screen (libvterm).
#include <functional>
#include <string>
#include <string_view>

#include "harness/screen.hpp"

// typed: the keyboard input, lines ended by "\n" (Capture's). The call's output fed to a
// fresh screen of the size, or to the one given (one covered with marks, say).
Screen rendered(const std::function<void()>& call, const std::string& typed = "", int rows = 25, int cols = 80);
void render_onto(Screen& screen, const std::function<void()>& call, const std::string& typed = "");

// Whether a long line written after the output wraps onto the next row: the way out must
// leave the terminal's line wrap on, whatever a name in the table turned off.
bool wraps_after(std::string_view output);
