/*
 * Puts a pipe already filled with the typed text and an in-memory file in the console's place for
 * the life of one object, then attaches descriptors 0 and 1 again.
 */
#include "harness/capture.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "io/terminal.hpp"

Capture::Capture(const std::string& typed, ConsoleMode mode) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        throw std::runtime_error("pipe");
    }
    // Small inputs fit the pipe buffer, so the whole input can be written at once.
    if (write(pipe_fds[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        throw std::runtime_error("input too long for the pipe");
    }
    // With the writing end closed, the reader meets end of input after the typed bytes instead of
    // blocking.
    close(pipe_fds[1]);
    input_fd_ = pipe_fds[0];
    output_fd_ = memfd_create("console", 0);
    console_attach(input_fd_, output_fd_, mode);
    terminal_reset();
}

Capture::~Capture() {
    // Flushed before the console is attached elsewhere, so leftover bytes stay out of standard
    // output.
    console_flush();
    console_attach(0, 1, ConsoleMode::UTF8);
    close(input_fd_);
    close(output_fd_);
}

std::string Capture::output() {
    console_flush();
    const off_t size = lseek(output_fd_, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(size), '\0');
    // pread leaves the offset at the end, so later output still appends.
    if (pread(output_fd_, bytes.data(), bytes.size(), 0) != size) {
        throw std::runtime_error("pread");
    }
    return bytes;
}
