/*
 * Feeds the buffer to WriteFile piece by piece, moving pointer, remaining length and offset on by
 * what each call really took.
 */
#include "io/windows/write_all.hpp"

DWORD write_all(HANDLE handle, int64_t offset, const char* bytes, int64_t length, DWORD chunk) {
    while (length > 0) {
        const DWORD most = length > chunk ? chunk : static_cast<DWORD>(length);
        OVERLAPPED at = at_offset(offset);
        DWORD done = 0;
        if (WriteFile(handle, bytes, most, &done, offset < 0 ? nullptr : &at) == 0) {
            return GetLastError();
        }
        if (done == 0) {
            return ERROR_DISK_FULL;
        }
        bytes += done;
        length -= done;
        // A negative offset stays negative, so later calls still pass no OVERLAPPED.
        offset = offset < 0 ? offset : offset + done;
    }
    return 0;
}
