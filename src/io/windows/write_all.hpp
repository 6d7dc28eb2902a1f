#pragma once
// The one loop that writes every byte to a handle (WriteFile), for the console's
// redirected output, the standard outputs and the store alike.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

// What places a read or a write at offset in the file.
inline OVERLAPPED at_offset(int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return at;
}

// Every byte at offset, or at the handle's own position when offset is negative, at
// most chunk bytes a call, again after a short write: 0, or the system's error
// (ERROR_DISK_FULL when a write takes nothing).
DWORD write_all(HANDLE handle, int64_t offset, const char* bytes, int64_t length, DWORD chunk);
