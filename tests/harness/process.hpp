#pragma once
// A program run to its end outside a terminal: standard input from /dev/null,
// standard output and standard error collected apart.
#include <string>
#include <vector>

struct Finished {
    int status;  // 0..255, 128 + signal when killed, -1 when it did not end in time (then killed)
    std::string out;
    std::string err;
};

// argv[0] is the program's path. Every wait is bounded by timeout_ms.
Finished run_to_end(const std::vector<std::string>& argv, int timeout_ms = 60000);

// Waits for the child to end, woken by its end, for at most timeout_ms: its status
// 0..255, 128 + signal when killed, or -1 when it did not end in time (it is then
// killed and reaped, and the test fails saying so).
int wait_for_child(int child, int timeout_ms);
