#pragma once

// The whole run: title, menu, name, games, replay and the exit screen. Does not return.
[[noreturn]] void run_program();
