// A typed line run through the command interpreter, the keyboard given to it meanwhile.
#include <cstring>

#include "io/console.hpp"
#include "io/environment.hpp"
#include "io/system.hpp"

namespace {

constexpr int32_t COMMAND_CAPACITY = 1024;

}  // namespace

void console_run_command(const char* line, int32_t length) {
    static char command[COMMAND_CAPACITY + 1];
    const char* interpreter = environment().comspec;
    if (interpreter == nullptr || interpreter[0] == '\0' || length > COMMAND_CAPACITY) {
        return;
    }
    std::memcpy(command, line, static_cast<size_t>(length));
    command[length] = '\0';
    console_flush();
    system_keyboard_restore();
    system_run_command(interpreter, command);
    system_keyboard_line_mode();
}
