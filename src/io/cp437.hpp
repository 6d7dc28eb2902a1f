#pragma once
#include <cstdint>

extern const uint16_t CP437_GLYPHS[256];
