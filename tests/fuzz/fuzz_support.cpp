/*
 * Gives fuzz targets a directory of their own, typed input through pipes, and forked children
 * where code that exits cannot end the fuzzer. enter_scratch_directory has to run before the
 * directory is cleared or listed. run_in_child forks, end_child copies the child's counters into
 * shared memory, and the parent merges them after its wait. The in_child flag, set only after the
 * fork, leaves directory removal to the fuzzer and the fake clock to children.
 */
#include "fuzz_support.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "io/record_file.hpp"

// The fuzzer's inline 8-bit counters, one section for the whole program.
extern "C" {
// Weak, so a build without these counters still links: both addresses are then null, the count is
// 0 and no coverage is shared.
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace {

std::string scratch;
uint8_t* shared_counters = nullptr;
size_t counter_count = 0;
bool in_child = false;

bool fake_clock = false;
int64_t fake_start_seconds = 0;
int64_t fake_elapsed_nanoseconds = 0;

void hand_back_coverage() {
    if (shared_counters != nullptr && counter_count > 0) {
        std::memcpy(shared_counters, __start___sancov_cntrs, counter_count);
    }
}

// Ending inside exit() keeps the status and skips the handlers registered earlier.
void child_exit_handler(int status, void*) { end_child(status); }

// The fuzzer's own end takes the scratch directory away (a child ends without this).
void remove_scratch_directory() {
    if (!in_child && !scratch.empty()) {
        clear_scratch_directory();
        rmdir(scratch.c_str());
    }
}

}  // namespace

void fuzz_check(bool holds, const char* what, const char* file, int line) {
    if (!holds) {
        std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
        std::abort();
    }
}

const std::string& enter_scratch_directory() {
    if (scratch.empty()) {
        // A writable array, because mkdtemp puts the final name in place of the X's.
        char name[] = "/tmp/dukalo-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(name) != nullptr);
        scratch = name;
        FUZZ_CHECK(chdir(name) == 0);
        std::atexit(remove_scratch_directory);
    }
    return scratch;
}

void clear_scratch_directory() {
    DIR* dir = opendir(scratch.c_str());
    FUZZ_CHECK(dir != nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            // unlink takes away a symbolic link itself, not the file it points to.
            unlink((scratch + "/" + name).c_str());
        }
    }
    closedir(dir);
}

std::string scratch_listing() {
    std::vector<std::string> names;
    DIR* dir = opendir(scratch.c_str());
    FUZZ_CHECK(dir != nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, so sorting makes two listings comparable as strings.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "/";
    return listing;
}

int pipe_with_input(const std::string& bytes) {
    int fds[2];
    FUZZ_CHECK(pipe(fds) == 0);
    // A pipe holds 64 KiB by default; the targets keep their input below that.
    const size_t length = std::min<size_t>(bytes.size(), 60000);
    size_t written = 0;
    // The whole input is written before anyone reads, so more than the pipe holds would block here
    // forever.
    while (written < length) {
        const ssize_t got = write(fds[1], bytes.data() + written, length - written);
        FUZZ_CHECK(got > 0);
        written += static_cast<size_t>(got);
    }
    close(fds[1]);
    return fds[0];
}

int null_output() {
    static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

int run_in_child(void (*body)(const uint8_t* data, size_t size), const uint8_t* data, size_t size) {
    counter_count = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    if (shared_counters == nullptr && counter_count > 0) {
        void* map = mmap(nullptr, counter_count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        FUZZ_CHECK(map != MAP_FAILED);
        shared_counters = static_cast<uint8_t*>(map);
    }
    // A child killed by a signal hands nothing back; without this the previous child's counters
    // would be merged again.
    if (counter_count > 0) std::memset(shared_counters, 0, counter_count);
    // Output still buffered would be copied by the fork and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    FUZZ_CHECK(child >= 0);
    if (child == 0) {
        in_child = true;
        // Runs before the fuzzer's own exit handler, which takes any exit for a fault.
        on_exit(child_exit_handler, nullptr);
        body(data, size);
        end_child(0);
    }
    int status = 0;
    // A wait interrupted by a signal is started again.
    while (waitpid(child, &status, 0) < 0) {
    }
    for (size_t k = 0; k < counter_count; ++k) {
        // The child starts with a copy of the parent's counters, so the larger value is taken, not
        // the sum: 3 before the fork and 5 in the child gives 5, where adding would give 8.
        __start___sancov_cntrs[k] = std::max(__start___sancov_cntrs[k], shared_counters[k]);
    }
    return status;
}

void end_child(int status) {
    hand_back_coverage();
    _exit(status);
}

void use_fake_clock(int64_t start_seconds) {
    // Set in the parent and inherited by later children. Their sleeps advance only their own copy,
    // so each child starts again from start_seconds.
    fake_clock = true;
    fake_start_seconds = start_seconds;
    fake_elapsed_nanoseconds = 0;
}

// The clock and the sleeps of the program in a child of a whole run: the announcements
// wait for the seconds to change, which a fake clock makes at once.
extern "C" int clock_gettime(clockid_t clock, struct timespec* now) {
    if (fake_clock && in_child && clock == CLOCK_REALTIME) {
        // With a start of 100 and two sleeps of 0.6 s, elapsed is 1200000000, which reads as 101 s
        // and 200000000 ns.
        now->tv_sec = static_cast<time_t>(fake_start_seconds + fake_elapsed_nanoseconds / 1000000000);
        now->tv_nsec = static_cast<long>(fake_elapsed_nanoseconds % 1000000000);
        return 0;
    }
    // The system call is made directly, since calling clock_gettime by name would come back to
    // this function.
    return static_cast<int>(syscall(SYS_clock_gettime, clock, now));
}

extern "C" int nanosleep(const struct timespec* pause, struct timespec* left) {
    if (fake_clock && in_child) {
        fake_elapsed_nanoseconds += static_cast<int64_t>(pause->tv_sec) * 1000000000 + pause->tv_nsec;
        return 0;
    }
    return static_cast<int>(syscall(SYS_nanosleep, pause, left));
}

// A missing file gives an empty string, just as an empty file does.
std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_contents(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool path_exists(const std::string& path) {
    struct stat status {};
    // lstat does not follow links, so a link to nothing still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

int record_count(std::string bytes) {
    while (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
    // "a\nb" followed by Ctrl-Z counts 2: one line feed and an unfinished last record. Empty input
    // counts 0.
    return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')) + (!bytes.empty() && bytes.back() != '\n');
}

bool read_score_file(const char* path, ScoreTable& table) {
    // A missing file counts 0 records, so it is also refused before open_existing.
    if (record_count(file_contents(path)) < 4) return false;
    static RecordFile file;
    const std::string name = path;
    open_existing(file, Text(name.data(), static_cast<int32_t>(name.size())));
    const bool readable = load_score_table(file, table);
    close_file(file);
    return readable;
}
