// The check of recorded games, in process: the corpus of tests/games, and a file of
// 100,000 games made of its games over and over. Items per second are games checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "game/game_check.hpp"

namespace {

std::string corpus() {
    std::ifstream in(DUKALO_SOURCE_DIR "/tests/games/corpus.txt", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The games of the corpus repeated until the file holds at least count of them.
std::string repeated_games(int64_t count) {
    const std::string text = corpus();
    const size_t body = text.find('\n') + 1;
    const std::string games = text.substr(body);
    std::string file = text.substr(0, body);
    int64_t per_copy = 0;
    for (size_t at = games.find("game "); at != std::string::npos; at = games.find("\ngame ", at + 1)) {
        ++per_copy;
    }
    for (int64_t made = 0; made < count; made += per_copy) {
        file += games;
    }
    return file;
}

int64_t check_all(const std::string& file) {
    static RecordingCheck check;
    start_recording_check(check);
    char line[VERDICT_LINE_CAPACITY];
    int32_t length = 0;
    Refusal refusal{};
    for (;;) {
        const auto from = static_cast<size_t>(check.reader.offset);
        if (check_next_game(check, file.data() + from, static_cast<int32_t>(file.size() - from), true, line,
                            VERDICT_LINE_CAPACITY, length, refusal) != ReadOutcome::GAME) {
            return check.games;
        }
        benchmark::DoNotOptimize(line);
    }
}

void BM_verify_corpus(benchmark::State& state) {
    static const std::string file = corpus();
    int64_t games = 0;
    for (auto _ : state) {
        games += check_all(file);
    }
    state.SetItemsProcessed(games);
}
BENCHMARK(BM_verify_corpus);

void BM_verify_100000_games(benchmark::State& state) {
    static const std::string file = repeated_games(100000);
    int64_t games = 0;
    for (auto _ : state) {
        games += check_all(file);
    }
    state.SetItemsProcessed(games);
    state.SetBytesProcessed(static_cast<int64_t>(file.size()) * state.iterations());
}
BENCHMARK(BM_verify_100000_games)->Unit(benchmark::kMillisecond);

}  // namespace
