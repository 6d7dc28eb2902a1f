// The game with its console writing the program's own bytes unchanged, as the PC's
// console driver received them: what the tests' model of the PC screen reads.
#include "control/game_loop.hpp"
#include "io/testing.hpp"

int main() {
    console_attach(0, 1, ConsoleMode::RAW);
    run_program();
}
