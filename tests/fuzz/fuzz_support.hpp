#pragma once
// What the fuzz targets share: a failed property that libFuzzer reports as a crash, a
// scratch directory for the files the program works on, typed input through a pipe,
// children for the paths that end the program (their coverage handed back to the
// fuzzer), and the reader's view of a score file that cannot end the program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scores/score_file.hpp"

// A property that does not hold: the fuzzer stops with the input that broke it.
#define FUZZ_CHECK(condition) fuzz_check((condition), #condition, __FILE__, __LINE__)
void fuzz_check(bool holds, const char* what, const char* file, int line);

// Makes a fresh directory under the temporary folder the current one, once per process;
// the program's relative file names land there. Returns its path.
const std::string& enter_scratch_directory();
// Empties the scratch directory.
void clear_scratch_directory();
// The names in the scratch directory, sorted, separated by "/".
std::string scratch_listing();

// A pipe holding the bytes, its writing end closed: the read end, to be closed by the
// caller. Input longer than a pipe takes is cut.
int pipe_with_input(const std::string& bytes);
// A descriptor on /dev/null, opened once.
int null_output();

// Runs body in a child, which ends when body returns (status 0) or when the program
// ends itself (its status). The child's coverage is added to this process's, so that
// the fuzzer sees what the child reached. Returns the wait status.
int run_in_child(void (*body)(const uint8_t* data, size_t size), const uint8_t* data, size_t size);
// The child's end, status given, coverage handed back first.
[[noreturn]] void end_child(int status);

// The interposed clock: from now on CLOCK_REALTIME starts at this Unix time and moves
// only by the program's sleeps (a child's business; the fuzzer's own clock stays real).
void use_fake_clock(int64_t start_seconds);

// How many records the record files find in these bytes: a line feed ends one, a last
// one without it counts, Ctrl-Z bytes at the very end are no data.
int record_count(std::string bytes);

// The score table as the program's reader sees it in the file at path: true when the
// reader accepts it. A file of fewer than 4 records would end the program, so it is
// refused here before the reader is asked. Needs the scratch directory's relative path.
bool read_score_file(const char* path, ScoreTable& table);

std::string file_contents(const std::string& path);
void write_contents(const std::string& path, const std::string& bytes);
bool path_exists(const std::string& path);
