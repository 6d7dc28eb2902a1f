// The console device in a web page: the page's terminal, whose line input echoes and
// edits as the PC keyboard did, so the program only reads whole lines.
#include <cstdlib>

#include "io/system.hpp"
#include "io/testing.hpp"
#include "io/typed_input.hpp"
#include "io/web/page.hpp"

void system_console_start(ConsoleFacts& facts) {
    // The page's terminal decodes UTF-8 and interprets escape sequences; its screen
    // is the PC's 80 x 25.
    facts.locale_is_cp437 = false;
    facts.interprets_escapes = true;
    // The page draws the rows the program marks double width stretched.
    facts.draws_double_width = true;
    const WindowSize size = system_console_size();
    facts.rows = size.rows;
    facts.columns = size.columns;
}

WindowSize system_console_size() { return WindowSize{25, 80}; }

// The page keeps its screen and its typed line whatever the browser does.
bool system_console_screen_lost() { return false; }

int32_t system_console_take_typed(char* /*bytes*/, int32_t /*capacity*/, bool& /*ended*/) { return 0; }

void system_keyboard_input(KeyboardInput /*input*/) {
    // The page keeps keys typed while the program is busy and echoes them as the next
    // read takes them (web/line-input.js).
}

void system_console_edit_keys(EditKeys& /*keys*/) {
    // The page edits its lines itself.
}

void system_console_attach(ConsoleFiles /*files*/) {
    // The tests of the web build drive the page itself.
}

int system_console_write(const char* bytes, int64_t length) {
    // The console writes at most its buffer at a time, far below 2 GiB.
    dukalo_terminal_write(bytes, static_cast<int32_t>(length));
    return 0;
}

int32_t system_console_read(char* bytes, int32_t capacity) { return dukalo_terminal_read(bytes, capacity); }

void system_keyboard_restore() {
    // The page's line input has no other mode.
}

void system_keyboard_line_mode() {}

void system_run_command(const char* /*interpreter*/, const char* /*line*/) {
    // A page runs no commands; COMSPEC is never set there, so this is not reached.
}

void system_error_write(const char* bytes, int32_t length) { dukalo_error_write(bytes, length); }

// The page hands over each key as it is typed whenever the program asks for one.
void system_keyboard_key_mode() {}

int32_t system_console_key(int32_t milliseconds) { return dukalo_key(milliseconds); }

// The page takes no options; what would go to a standard output goes with the errors.
int system_output_write(const char* bytes, int32_t length) {
    dukalo_error_write(bytes, length);
    return 0;
}

void system_exit(int status) {
    // The page sees the end through the runtime and offers to start again.
    std::exit(status);
}
