#pragma once
// The statuses of record-file operations and the error report that ends the program.
#include <cstdint>

#include "io/record.hpp"

// Status numbers of a read or an open; the error report shows them as Fnnnn.
inline constexpr int32_t STATUS_BAD_INTEGER = 6101;
inline constexpr int32_t STATUS_ACCESS_REFUSED = 6414;
inline constexpr int32_t STATUS_FILE_EXISTS = 6415;
inline constexpr int32_t STATUS_FILE_NOT_FOUND = 6416;
inline constexpr int32_t STATUS_WRITE_REFUSED = 6421;
inline constexpr int32_t STATUS_NO_SPACE = 6422;
inline constexpr int32_t STATUS_SYSTEM_ERROR = 6500;
inline constexpr int32_t STATUS_END_OF_FILE = 6501;

enum class FileStatement : uint8_t { OPEN, READ, WRITE, REWIND, CLOSE };

// "run-time error Fnnnn: STATEMENT(name)" and the status's message; status 1.
[[noreturn]] void report_file_error(int32_t status, FileStatement statement, Text name);
