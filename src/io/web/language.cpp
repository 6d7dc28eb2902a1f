/*
 * Asks the page for its language at each call.
 */
#include "io/system.hpp"
#include "io/web/page.hpp"

Text system_language() {
    // Overwritten by the next call.
    static char name[16];
    return Text(name, dukalo_language(name, static_cast<int32_t>(sizeof name)));
}
