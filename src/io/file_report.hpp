#pragma once
// The statuses of record-file operations and the error report that ends the program.
#include <cstdint>

#include "io/record.hpp"
#include "io/store.hpp"

enum class FileStatement : uint8_t { OPEN, READ, WRITE, REWIND, CLOSE };

// "run-time error Fnnnn: STATEMENT(name)" and the status's message; status 1.
[[noreturn]] void report_file_error(int32_t status, FileStatement statement, Text name);
