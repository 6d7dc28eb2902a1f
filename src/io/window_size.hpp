#pragma once

#include <cstdint>

// A window's rows and columns, as the system reports them (0 when unknown).
struct WindowSize {
    int32_t rows;
    int32_t columns;
};
