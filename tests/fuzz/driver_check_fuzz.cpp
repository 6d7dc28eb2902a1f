// The display-driver check on any c:\config.sys, with no TERM: it goes on exactly when
// one of the first 1000 lines that is no comment ("rem" or "REM" at its very start)
// holds "ansi" or "ANSI" within its first 80 characters, and otherwise ends the program
// with status 0 after its explanation; a missing file is refused the same way. Written
// out here as the record files read lines, to compare the program with.
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>

#include "control/driver_check.hpp"
#include "fuzz_support.hpp"
#include "io/testing.hpp"

namespace {

constexpr const char* CONFIG_NAME = "c:\\config.sys";

bool driver_named(std::string file) {
    while (!file.empty() && file.back() == '\x1a') file.pop_back();
    int lines = 0;
    for (size_t start = 0; start < file.size() && lines < 1000; ++lines) {
        const size_t end = file.find('\n', start);
        std::string line = file.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? file.size() : end + 1;
        line = line.substr(0, line.find('\r')).substr(0, 80);
        line.resize(80, ' ');
        if (line.compare(0, 3, "rem") == 0 || line.compare(0, 3, "REM") == 0) continue;
        if (line.find("ansi") != std::string::npos || line.find("ANSI") != std::string::npos) return true;
    }
    return false;
}

void refused_check(const uint8_t*, size_t) {
    check_display_driver();
    // It went on where it had to refuse.
    end_child(3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_directory();
    unsetenv("TERM");
    reread_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    clear_scratch_directory();
    const bool present = data[0] != 0xFF;
    const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (present) write_contents(CONFIG_NAME, contents);
    static const int input = pipe_with_input("");
    console_attach(input, null_output(), ConsoleMode::UTF8);
    terminal_reset();
    if (present && driver_named(contents)) {
        // Returns here; a refusal would end the fuzzer, which reports it.
        check_display_driver();
        return 0;
    }
    const int status = run_in_child(refused_check, data, size);
    FUZZ_CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return 0;
}
