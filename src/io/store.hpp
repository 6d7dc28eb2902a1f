#pragma once
// The store's side of record files: the room the core gives a back-end for one open
// file, the capacities of names, and the statuses every store answers with. The
// back-ends include this (with io/system.hpp), never the record files' own header.
#include <cstdint>

inline constexpr int32_t FILE_NAME_CAPACITY = 512;
// Room for a temporary's name beside the file: a dot before the name, a suffix after.
inline constexpr int32_t TEMPORARY_NAME_CAPACITY = FILE_NAME_CAPACITY + 16;
inline constexpr int32_t STORE_STATE_BYTES = 32;
inline constexpr int32_t SHARE_STATE_BYTES = 16;

// What the system's store keeps of one open file (its handles), in a type of each
// back-end's own that fits here; the record files never look inside.
struct StoreState {
    alignas(8) unsigned char bytes[STORE_STATE_BYTES] = {};
};

// What the sharing layer keeps of one open file (its lock), the same way.
struct ShareState {
    alignas(8) unsigned char bytes[SHARE_STATE_BYTES] = {};
};

// Status numbers of a read or an open; the error report shows them as Fnnnn.
inline constexpr int32_t STATUS_BAD_INTEGER = 6101;
inline constexpr int32_t STATUS_ACCESS_REFUSED = 6414;
inline constexpr int32_t STATUS_FILE_EXISTS = 6415;
inline constexpr int32_t STATUS_FILE_NOT_FOUND = 6416;
inline constexpr int32_t STATUS_WRITE_REFUSED = 6421;
inline constexpr int32_t STATUS_NO_SPACE = 6422;
inline constexpr int32_t STATUS_SYSTEM_ERROR = 6500;
inline constexpr int32_t STATUS_END_OF_FILE = 6501;
