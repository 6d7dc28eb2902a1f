#include "control/command_line.hpp"
#include "control/game_loop.hpp"
#include "io/console.hpp"
#include "io/environment.hpp"

int main(int argc, char** argv) {
    const CommandLine command_line = take_command_line(argc, argv);
    const bool reader = command_line.reader || reader_wanted(environment());
    console_start(reader ? ConsoleOutput::LINES : ConsoleOutput::SCREENS);
    run_program(reader);
}
