#pragma once
// In-process console capture: the Terminal reads the given typed lines and writes
// into a file that a test reads back, raw or rendered by a Screen.
#include <string>

#include "io/console.hpp"
#include "io/testing.hpp"

class Capture {
public:
    // typed: the keyboard input, lines ended by "\n"; it ends after them.
    explicit Capture(const std::string& typed = "", ConsoleMode mode = ConsoleMode::UTF8);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Everything written so far (the console buffer is flushed first).
    std::string output();

private:
    int output_fd_ = -1;
    int input_fd_ = -1;
    // Where the system has no files in memory, the captures go through files on disk.
    std::string input_path_;
    std::string output_path_;
};
