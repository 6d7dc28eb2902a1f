#pragma once
// The Windows build's stand-in for the pseudo-terminal harness: no terminals here,
// only what the shared tests take from it (temporary directories) and the few POSIX
// calls they use, over the C library of Windows.
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <string>

#include "harness/temp_files.hpp"

inline int pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
// The C library of Windows counts in unsigned int.
inline int write(int fd, const void* bytes, size_t length) {
    return _write(fd, bytes, static_cast<unsigned int>(length));
}
