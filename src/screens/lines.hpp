#pragma once
// A screen that is a fixed table of texts: one list record each, in order.
#include <cstddef>

#include "io/record.hpp"
#include "io/terminal.hpp"

template <std::size_t N>
void write_lines(const Text (&lines)[N]) {
    for (const Text& line : lines) {
        write_list({line});
    }
}
