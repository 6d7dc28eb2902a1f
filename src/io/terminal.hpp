#pragma once
// The Terminal: console records, list output and typed lines under the record rule,
// where a line advance comes before a record, never after it.
#include <cstdint>

#include "io/record.hpp"

struct TerminalState {
    bool wrote_since_read;
    bool no_advance_pending;
};

void write_record(Layout layout);
void write_list(Layout items);
void read_field(const int32_t& w, FieldRef field);
void pause_for_enter(Text prompt);

// Ends the program: CR LF first when something was written since the last read.
[[noreturn]] void end_program(int status);
