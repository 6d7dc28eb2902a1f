#include "control/command_line.hpp"
#include "control/game_loop.hpp"
#include "io/console.hpp"
#include "io/environment.hpp"
#include "scores/score_file.hpp"

int main(int argc, char** argv) {
    take_command_line(argc, argv);
    // Before the terminal is touched: a table that could not be kept ends the run here.
    check_score_directory();
    // A replay shows the screens whatever the variable says.
    const bool reader = (run_options().reader || reader_wanted(environment())) && run_options().replay_path == nullptr;
    console_start(reader ? ConsoleOutput::LINES : ConsoleOutput::SCREENS);
    run_program(reader);
}
