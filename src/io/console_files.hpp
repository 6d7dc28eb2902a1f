#pragma once

// The descriptors the console reads typed lines from and writes to.
struct ConsoleFiles {
    int in_fd;
    int out_fd;
};
