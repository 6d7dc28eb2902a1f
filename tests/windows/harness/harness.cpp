/*
 * Gives tests their temporary directories and a capture that puts the console on two files, one
 * holding the typed bytes and one receiving the output. The files lie in a single directory kept
 * until the process ends. The output is flushed before it is read back, and the destructor flushes
 * and attaches descriptors 0 and 1 before it closes the files.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "harness/capture.hpp"
#include "harness/pty.hpp"
#include "io/console.hpp"
#include "io/testing.hpp"

std::string make_temp_dir() {
    static std::atomic<int> count{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        const std::filesystem::path path =
            base / ("dukalo-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++));
        // False means that the directory already exists, so the next number is tried and no two
        // callers share one.
        if (std::filesystem::create_directory(path)) {
            return path.string();
        }
    }
}

TempDir::TempDir() : path_(make_temp_dir()) {}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

std::string temp_file_path() {
    static TempDir dir;
    static int count = 0;
    return dir.path() + "\\capture-" + std::to_string(count++);
}

}  // namespace

Capture::Capture(const std::string& typed, ConsoleMode mode)
    : input_path_(temp_file_path()), output_path_(temp_file_path()) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is opened for reading.
    std::ofstream(input_path_, std::ios::binary) << typed;
    input_fd_ = _open(input_path_.c_str(), _O_RDONLY | _O_BINARY);
    output_fd_ = _open(output_path_.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (input_fd_ < 0 || output_fd_ < 0) {
        throw std::runtime_error("capture files");
    }
    console_attach(input_fd_, output_fd_, mode);
    terminal_reset();
}

Capture::~Capture() {
    console_flush();
    console_attach(0, 1, ConsoleMode::UTF8);
    _close(input_fd_);
    _close(output_fd_);
    // Not thrown from here: a test may make the system's deletes fail.
    std::error_code ignored;
    std::filesystem::remove(input_path_, ignored);
    std::filesystem::remove(output_path_, ignored);
}

std::string Capture::output() {
    console_flush();
    std::ifstream in(output_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
