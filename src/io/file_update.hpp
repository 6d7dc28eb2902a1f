#pragma once
// The update of a record file: how it is opened under the lock that excludes every
// other writer, and how new records reach it in one step (new contents beside it that
// take its place, a first creation, or a rewrite over its bytes where a new file would
// lose something of it). The record files (io/record_file.cpp) frame, buffer and report;
// this alone drives the store, and decides nothing about records.
#include <cstdint>

#include "io/record_file.hpp"

// Opens file.name, read and write, else read, else write, under the update's lock when
// it may be written: 0, or a status with nothing open.
int32_t update_open(RecordFile& file);
// The update's lock goes (a file opened to be read only holds none).
void update_unlock(RecordFile& file);

// The first write after an open, read or rewind: the rewrite of the records from the
// position on begins, the records before it kept.
int32_t update_begin_rewrite(RecordFile& file);
// A file that does not exist yet: new contents that take its name at the end, unless
// another program gave the name a file first.
int32_t update_begin_creation(RecordFile& file);
// The bytes of a record, after those written since the rewrite began.
int32_t update_write(RecordFile& file, const char* bytes, int32_t length);
// What was written takes the place of the old contents; placed is false for a first
// creation that found the name taken.
int32_t update_finish(RecordFile& file, bool& placed);
// The new contents go, and held-back bytes with them: the old file stays as it was.
void update_abandon(RecordFile& file);
