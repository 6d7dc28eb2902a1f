#include "control/command_line.hpp"
#include "control/game_loop.hpp"
#include "io/console.hpp"
#include "scores/score_file.hpp"

int main(int argc, char** argv) {
    take_command_line(argc, argv);
    // Before the terminal is touched: a table that could not be kept ends the run here.
    check_score_directory();
    console_start();
    run_program();
}
