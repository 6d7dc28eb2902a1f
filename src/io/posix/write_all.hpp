#pragma once
// The one loop that writes every byte to a descriptor, for the console, the store and
// the terminal's probe alike.
#include <cstdint>

// What a write that would block (EAGAIN, a descriptor left non-blocking) meets: a
// wait until the descriptor takes bytes again, or the failure.
enum class WhenBusy : uint8_t { WAIT, FAIL };

// Every byte at offset (pwrite), or at the descriptor's own position when offset is
// negative, again after an interrupt or a short write: 0, or the errno of the failure
// (ENOSPC when a write takes nothing). Safe in a signal handler.
int write_all(int fd, const char* bytes, int64_t length, int64_t offset, WhenBusy busy);
