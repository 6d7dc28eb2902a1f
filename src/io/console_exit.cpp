// The ways out of the program: the exit, the error report, and the plain writes to the
// standard output and the error output with no console started.
#include "io/console_exit.hpp"

#include "io/append_buffer.hpp"
#include "io/console.hpp"
#include "io/console_output.hpp"
#include "io/system.hpp"

namespace {

// An error report is under way: a console failing meanwhile leaves that report to be made.
bool reporting = false;

// The console as the program found it, everything collected on it first.
void leave_console() {
    output_leave();
    system_keyboard_restore();
}

}  // namespace

void console_write_failed() {
    // The report goes to the error output; the way out writes no more to the console.
    if (!reporting) {
        console_error_report(ErrorReport{
            .code = "F6421", .statement = "WRITE", .name = "CON", .message = "writing to the console failed"});
    }
}

bool output_bytes(const char* bytes, int32_t length) { return system_output_write(bytes, length) == 0; }

void error_bytes(const char* bytes, int32_t length) { system_error_write(bytes, length); }

void console_exit(int status) {
    leave_console();
    system_exit(status);
}

void console_error_report(const ErrorReport& report) {
    reporting = true;
    leave_console();
    static char bytes[512];
    AppendBuffer out{bytes, sizeof bytes};
    const auto add = [&out](Text text) { append_bytes(out, text.bytes, text.length); };
    add("\nrun-time error ");
    add(report.code);
    add(": ");
    add(report.statement);
    add("(");
    add(report.name);
    add(")\n- ");
    add(report.message);
    add("\n");
    system_error_write(bytes, out.length);
    system_exit(1);
}
