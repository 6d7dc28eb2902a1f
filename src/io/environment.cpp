/*
 * Keeps one snapshot of four environment variables, filled by the first call that needs it, and
 * answers the other queries from that snapshot.
 */
#include "io/environment.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "io/testing.hpp"

namespace {

Environment read_environment;
bool environment_read = false;

// An unset variable and an empty one both give length 0, so callers need only test the length.
Text text_of(const char* value) {
    return value == nullptr ? Text("", 0) : Text(value, static_cast<int32_t>(std::strlen(value)));
}

}  // namespace

// The snapshot holds getenv's own pointers, so changing these variables later can leave it stale
// until this runs again.
void reread_environment() {
    read_environment = Environment{std::getenv("TERM"), std::getenv("COMSPEC"), std::getenv("XDG_DATA_HOME"),
                                   std::getenv("HOME")};
    environment_read = true;
}

const Environment& environment() {
    if (!environment_read) {
        reread_environment();
    }
    return read_environment;
}

bool term_names_terminal() {
    const char* name = environment().term;
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}

Text xdg_data_home() {
    const Text value = text_of(environment().xdg_data_home);
    return value.length > 0 && value.bytes[0] == '/' ? value : Text("", 0);
}

Text home_directory() { return text_of(environment().home); }
