/*
 * Decides on the first byte, reading the second only after a minus, so 12 gives 1.
 */
#include "game/typed_entry.hpp"

namespace {

bool is_digit(const char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t typed_entry(const char c1, const char c2) {
    if (c1 == 'i' || c1 == 'I') {
        return QUIT_ENTRY;
    }
    if (is_digit(c1)) {
        return c1 - '0';
    }
    // A minus without a digit falls through to the refusal.
    if (c1 == '-' && is_digit(c2)) {
        return -(c2 - '0');
    }
    return REFUSED_ENTRY;
}
