#pragma once
// What the Windows store keeps of one open file, inside RecordFile::store.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "io/store.hpp"

struct WindowsFile {
    // The file under the name and the new contents of a rewrite; nullptr when none, as
    // in a zeroed state.
    HANDLE file;
    HANDLE new_contents;
};
static_assert(sizeof(WindowsFile) <= STORE_STATE_BYTES && alignof(WindowsFile) <= alignof(StoreState));

// A StoreState's bytes are an object of any implicit-lifetime type that fits.
inline WindowsFile& windows_file(StoreState& store) { return *reinterpret_cast<WindowsFile*>(store.bytes); }

inline constexpr int32_t WIDE_NAME_CAPACITY = 2 * FILE_NAME_CAPACITY + 64;
inline constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name as the system takes it: the program's bytes in the ANSI code page, as the C
// library's file functions read them. False when it cannot be converted.
bool widen(const char* name, wchar_t* out);
