/*
 * Takes one snapshot of the environment's pointers and answers the program's questions from it.
 * The first call of environment() fills a static struct, and later calls return that same object
 * until reread_environment() fills it again. The text and comparison helpers accept null, so an
 * unset variable reads as empty or as equal to nothing.
 */
#include "io/environment.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "io/testing.hpp"

namespace {

Environment read_environment;
bool environment_read = false;

Text text_of(const char* value) {
    return value == nullptr ? Text("", 0) : Text(value, static_cast<int32_t>(std::strlen(value)));
}

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

bool equals(const char* value, const char* text) { return value != nullptr && std::strcmp(value, text) == 0; }

// Keeps the pointers that getenv returns, not copies of the strings, so a variable changed later
// in the process calls for a reread.
void read_variables() {
    read_environment = Environment{};
    read_environment.term = std::getenv("TERM");
    read_environment.comspec = std::getenv("COMSPEC");
    read_environment.xterm_version = std::getenv("XTERM_VERSION");
    read_environment.konsole_version = std::getenv("KONSOLE_VERSION");
    read_environment.wt_session = std::getenv("WT_SESSION");
    read_environment.term_program = std::getenv("TERM_PROGRAM");
    read_environment.tmux = std::getenv("TMUX");
    read_environment.sty = std::getenv("STY");
    read_environment.dukalo_40col = std::getenv("DUKALO_40COL");
    read_environment.dukalo_reader = std::getenv("DUKALO_READER");
    read_environment.xdg_data_home = std::getenv("XDG_DATA_HOME");
    read_environment.home = std::getenv("HOME");
    read_environment.language = std::getenv("LANGUAGE");
    read_environment.lc_all = std::getenv("LC_ALL");
    read_environment.lc_messages = std::getenv("LC_MESSAGES");
    read_environment.lang = std::getenv("LANG");
    environment_read = true;
}

}  // namespace

// Refills the same object, so references that environment() gave out earlier show the new values
// too.
void reread_environment() { read_variables(); }

const Environment& environment() {
    if (!environment_read) {
        read_variables();
    }
    return read_environment;
}

bool term_names_terminal() {
    const char* name = environment().term;
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}

// Only the exact text "1" counts: "01", "yes" and an empty value all give false.
bool reader_wanted(const Environment& environment) { return equals(environment.dukalo_reader, "1"); }

// A relative value such as "data" comes back empty, just like an unset one, so a caller's single
// length test covers both.
Text xdg_data_home() {
    const Text value = text_of(environment().xdg_data_home);
    return value.length > 0 && value.bytes[0] == '/' ? value : Text("", 0);
}

Text home_directory() { return text_of(environment().home); }

bool double_width_wanted(const Environment& environment, bool console_draws) {
    // The explicit choice is tested first so that it wins even inside a multiplexer; a value other
    // than "1" or "0" falls through to detection.
    if (equals(environment.dukalo_40col, "1")) {
        return true;
    }
    if (equals(environment.dukalo_40col, "0")) {
        return false;
    }
    // XTERM_VERSION leaks into a multiplexer started from xterm.
    if (is_set(environment.tmux) || is_set(environment.sty)) {
        // With TMUX and XTERM_VERSION both set the answer is false, which holds only while this
        // test precedes the terminal ones.
        return false;
    }
    return console_draws || is_set(environment.xterm_version) || is_set(environment.konsole_version) ||
           is_set(environment.wt_session) || equals(environment.term_program, "WezTerm") ||
           equals(environment.term_program, "mintty") || equals(environment.term_program, "Apple_Terminal");
}
