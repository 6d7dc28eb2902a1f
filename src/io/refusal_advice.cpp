#include "io/refusal_advice.hpp"

#include <cstring>

#include "io/console.hpp"
#include "io/system.hpp"

void write_refusal_advice() {
    const char* advice = system_refusal_advice();
    if (advice == nullptr || advice[0] == '\0') {
        return;
    }
    // The refusal comes first on a console that shows both outputs.
    console_flush();
    system_error_write(advice, static_cast<int32_t>(std::strlen(advice)));
}
