// Whole runs of the program on any typed keys: from the title to the exit screen or to
// the end of the input, games won and lost, with the clock moving only by the
// program's sleeps (the deal's second from the input), drawn as the screens or told as
// the reader's lines (the third byte's top bit). A run ends with status 0, or with
// status 1 and the end-of-input report; it leaves nothing in its directory but the
// score table, and that table the reader accepts. The reader's lines hold no escape
// byte, and none is wider than 40 characters up to its line end or a typed line.
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control/game_loop.hpp"
#include "fuzz_support.hpp"
#include "io/cp437.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"

namespace {

// Christmas Day 2026, midnight UTC: the input adds up to 18 hours.
constexpr int64_t CLOCK_START = 1798156800;

int output = -1;
int errors = -1;

bool told(const uint8_t* data) { return (data[2] & 0x80) != 0; }
bool in_utf8(const uint8_t* data) { return (data[2] & 1) == 0; }

// The reader's lines as a console shows them: each ends at its CR LF, or after a
// question, where the typed line and its Enter (not in the output here) end it.
std::vector<std::string> told_lines(const std::string& said) {
    static const char* const QUESTIONS[] = {"Pritisni ENTER ... ",         "Izaberi velicinu polja: ",
                                            "Vase cijenjeno ime, molim: ", "Tvoj broj? ",
                                            "Jos jednom (d/n) ? ",         "Pritisni ENTER... "};
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < said.size()) {
        size_t end = said.find("\r\n", start);
        size_t next = end == std::string::npos ? said.size() : end + 2;
        end = end == std::string::npos ? said.size() : end;
        for (const char* question : QUESTIONS) {
            const size_t at = said.find(question, start);
            const size_t after = at + std::strlen(question);
            if (at != std::string::npos && after <= end) {
                end = after;
                next = after;
            }
        }
        lines.push_back(said.substr(start, end - start));
        start = next;
    }
    return lines;
}

void play(const uint8_t* data, size_t size) {
    const bool utf8 = in_utf8(data);
    std::string typed(reinterpret_cast<const char*>(data) + 3, size - 3);
    dup2(errors, 2);
    setenv("TERM", "xterm", 1);
    reread_environment();
    use_fake_clock(CLOCK_START + (data[0] << 8 | data[1]));
    console_attach(pipe_with_input(typed), output, utf8 ? ConsoleMode::UTF8 : ConsoleMode::CP437);
    terminal_reset();
    run_program(told(data));
}

std::string contents_of(int fd) {
    const off_t length = lseek(fd, 0, SEEK_END);
    std::string bytes(static_cast<size_t>(length), '\0');
    FUZZ_CHECK(pread(fd, bytes.data(), bytes.size(), 0) == length);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enter_scratch_directory();
    // A line typed at a pause must never become a command.
    unsetenv("COMSPEC");
    unsetenv("DUKALO_40COL");
    output = memfd_create("output", 0);
    errors = memfd_create("errors", 0);
    FUZZ_CHECK(output >= 0 && errors >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 20000) return 0;
    clear_scratch_directory();
    FUZZ_CHECK(ftruncate(output, 0) == 0 && ftruncate(errors, 0) == 0);
    FUZZ_CHECK(lseek(output, 0, SEEK_SET) == 0 && lseek(errors, 0, SEEK_SET) == 0);
    const int status = run_in_child(play, data, size);
    const std::string report = contents_of(errors);
    FUZZ_CHECK(WIFEXITED(status));
    FUZZ_CHECK(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    if (WEXITSTATUS(status) == 1) {
        FUZZ_CHECK(report.find("run-time error F6501: READ(CON)") != std::string::npos);
    } else {
        FUZZ_CHECK(report.empty());
    }
    if (told(data)) {
        const std::string said = contents_of(output);
        FUZZ_CHECK(said.find('\x1b') == std::string::npos);
        for (const std::string& line : told_lines(said)) {
            const int32_t length = static_cast<int32_t>(line.size());
            FUZZ_CHECK((in_utf8(data) ? utf8_character_count(line.data(), length) : length) <= 40);
        }
    }
    const std::string listing = scratch_listing();
    FUZZ_CHECK(listing.empty() || listing == "d&v.rez/");
    if (!listing.empty()) {
        static ScoreTable table;
        FUZZ_CHECK(read_score_file("d&v.rez", table));
    }
    return 0;
}
