#include "control/game_loop.hpp"
#include "io/console.hpp"

int main() {
    console_start();
    run_program();
}
