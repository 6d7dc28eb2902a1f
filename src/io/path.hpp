#pragma once
// Paths as the system spells them, taken apart the same way by the record files and the
// stores.
#include <cstdint>

// Where the file's own name begins in path: just after its last separator, 0 with none.
int32_t base_name_offset(const char* path);
