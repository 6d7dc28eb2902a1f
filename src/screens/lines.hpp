#pragma once
// A screen that is a fixed table of texts: one list record each, in order, each in the
// chosen language.
#include <cstddef>

#include "io/language.hpp"
#include "io/record.hpp"
#include "io/terminal.hpp"

template <std::size_t N>
void write_lines(const Text (&lines)[N]) {
    for (const Text& line : lines) {
        write_list({translated(line)});
    }
}
