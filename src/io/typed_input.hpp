#pragma once
// What the program shows of typed bytes itself (keys typed ahead of a read, the line
// shown again after a repaint): a terminal's echo, by the rule its screens go by, so
// that no typed byte reaches the terminal as a control.
#include <cstdint>

#include "io/ansi_filter.hpp"
#include "io/append_buffer.hpp"

// The most bytes one typed byte shows as.
inline constexpr int32_t ECHO_BYTES_PER_BYTE = 2;

// Typed bytes as a terminal's echo shows them, and nothing that drives it: a line feed
// as CR LF, the other C0 controls and DEL as ^X (^? for DEL). In UTF-8 (mode UTF8)
// every other character is itself, but a C1 control, a character past U+FFFF (which no
// screen sends) and each ill-formed part show as "?", as the typed line takes them;
// elsewhere each byte goes as a code page 437 terminal draws it.
void echo_typed(ConsoleMode mode, const char* typed, int32_t count, AppendBuffer& out);
