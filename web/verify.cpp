// The check of recorded games (dukalo --verify FILE) as a program of its own for node:
// the game's own reader and check compiled to WebAssembly, so that the corpus is checked
// by the web build's code. Its output and status are those of dukalo --verify.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/game_check.hpp"

namespace {

constexpr int WINDOW_CAPACITY = RECORDING_GAME_LIMIT + 4 * RECORDING_LINE_LIMIT;
char window[WINDOW_CAPACITY];
RecordingCheck check;

[[noreturn]] void refuse(const char* path, int line, const char* reason, int length) {
    std::fprintf(stderr, "dukalo: %s:%d: %.*s\n", path, line, length, reason);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: node dukalo-verify.js FILE\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "dukalo: %s: the file cannot be opened or read\n", argv[1]);
        return 2;
    }
    start_recording_check(check);
    int have = 0;
    long long start = 0;
    bool final = false;
    static char line[VERDICT_LINE_CAPACITY];
    for (;;) {
        Refusal refusal{};
        int length = 0;
        const ReadOutcome outcome =
            check_next_game(check, window, have, final, line, VERDICT_LINE_CAPACITY, length, refusal);
        const int used = static_cast<int>(check.reader.offset - start);
        std::memmove(window, window + used, static_cast<size_t>(have - used));
        have -= used;
        start = check.reader.offset;
        if (outcome == ReadOutcome::GAME) {
            std::fwrite(line, 1, static_cast<size_t>(length), stdout);
        } else if (outcome == ReadOutcome::END) {
            break;
        } else if (outcome == ReadOutcome::REFUSED) {
            std::fflush(stdout);
            refuse(argv[1], refusal.line, refusal.reason, refusal.reason_length);
        } else {
            const size_t got = std::fread(window + have, 1, static_cast<size_t>(WINDOW_CAPACITY - have), file);
            if (std::ferror(file) != 0 || (got == 0 && have == WINDOW_CAPACITY)) {
                std::fflush(stdout);
                refuse(argv[1], check.reader.line + 1, "the file cannot be read", 23);
            }
            have += static_cast<int>(got);
            final = got == 0;
        }
    }
    std::fclose(file);
    return std::fflush(stdout) == 0 && check.illegal_games == 0 ? 0 : 1;
}
