#include "io/environment.hpp"

#include <cstdlib>
#include <cstring>

#include "io/testing.hpp"

namespace {

Environment read_environment;
bool environment_read = false;

}  // namespace

void reread_environment() {
    read_environment = Environment{std::getenv("TERM"), std::getenv("COMSPEC")};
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
