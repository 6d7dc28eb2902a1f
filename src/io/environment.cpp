#include "io/environment.hpp"

#include <cstdlib>
#include <cstring>

bool terminal_interprets_escapes() {
    const char* name = std::getenv("TERM");
    return name != nullptr && name[0] != '\0' && std::strcmp(name, "dumb") != 0;
}
