#pragma once
// What the POSIX store keeps of one open file, inside RecordFile::store, and what
// differs between the POSIX systems (one file of posix/system/ for each, picked by
// the build).
#include <sys/types.h>

#include <cstdint>

#include "io/store.hpp"

struct PosixFile {
    // The file under the name and the new contents of a rewrite; -1 when none (a
    // zeroed state keeps them in the flags).
    bool has_file;
    bool has_new;
    int fd;
    int new_fd;
};
static_assert(sizeof(PosixFile) <= STORE_STATE_BYTES && alignof(PosixFile) <= alignof(StoreState));

// A StoreState's bytes are an object of any implicit-lifetime type that fits.
inline PosixFile& posix_file(StoreState& store) { return *reinterpret_cast<PosixFile*>(store.bytes); }

// flock(LOCK_EX), waiting or not: false where the file system has no locks.
bool posix_lock(int fd, bool wait);

// ---- Per system (posix/system/*.cpp) ----

// Room in the file for length bytes from the offset: 0, or the errno of the failure.
int posix_reserve(int fd, off_t offset, off_t length);
// Everything written to the file is on the disk, not only handed to the drive.
int posix_full_flush(int fd);
// The errno of a link() means that the file system has no hard links.
bool posix_no_hard_links(int error);
