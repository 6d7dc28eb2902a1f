#pragma once
// How the files of a POSIX file system are shared with other programs, for the store
// in posix/files.cpp. On Linux the file system itself is shared and flock locks an
// update (posix/file_sharing.cpp). In a browser each tab has a file system of its own
// in memory; the site's storage and its Web Locks stand for the shared one
// (web/file_sharing.cpp).
#include <cstdint>

struct RecordFile;

// Brings the path up to date with what the others last put under that name.
void sharing_refresh(const char* path);
// Takes the exclusive lock of an update of file.name, held until sharing_unlock or
// until fd is closed: true when held. False when nothing is locked: the system has no
// locks, or fd is -1 (a name with no file yet) where a lock needs an open file.
// The file under the name is up to date once the lock is held.
bool sharing_lock(RecordFile& file, int fd);
// Gives up a lock of sharing_lock, before the file is closed or opened again.
void sharing_unlock(RecordFile& file);
// A new file took the name: from now on the others see it. 0 or a status number.
int32_t sharing_publish(const RecordFile& file);
