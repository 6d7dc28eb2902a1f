/*
 * Starts the game, settling arguments first so "--help" exits before console_start.
 */
#include "control/command_line.hpp"
#include "control/game_loop.hpp"
#include "io/console.hpp"

int main(int argc, char** argv) {
    take_command_line(argc, argv);
    console_start();
    run_program();
}
