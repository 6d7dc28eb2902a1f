#include "io/path.hpp"

#include "io/system.hpp"

int32_t base_name_offset(const char* path) {
    int32_t offset = 0;
    for (int32_t k = 0; path[k] != '\0'; ++k) {
        if (system_is_separator(path[k])) {
            offset = k + 1;
        }
    }
    return offset;
}
