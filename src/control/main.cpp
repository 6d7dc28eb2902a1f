#include "control/command_line.hpp"
#include "control/game_loop.hpp"
#include "io/console.hpp"
#include "io/environment.hpp"

int main(int argc, char** argv) {
    take_command_line(argc, argv);
    // A replay shows the screens whatever the variable says.
    const bool reader = (run_options().reader || reader_wanted(environment())) && run_options().replay_path == nullptr;
    console_start(reader ? ConsoleOutput::LINES : ConsoleOutput::SCREENS);
    run_program(reader);
}
