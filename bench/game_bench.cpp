#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "harness/scripted_game.hpp"

namespace {

// The computer's turns are measured on the largest board, where its scans are longest.
constexpr int32_t N = BOARD_MAX;

// A position where the computer is to move: the state just before its pick.
using Turn = ScriptedGame;

bool has_lead(const Turn& t) {
    for (int32_t j = 1; j <= N; ++j) {
        const int32_t v = cell(t.board, t.computer_row, j);
        if (v != EMPTY_CELL && t.computer_points + v > t.player_points) {
            return true;
        }
    }
    return false;
}

// Computer turns of dealt 9 x 9 games against the greedy player, which often keeps
// the lead, so the computer meets catch-up turns as well as lead turns; the first few
// turns of every game are kept.
std::vector<Turn> collect_turns(bool (*keep)(const Turn&)) {
    constexpr int32_t TURNS_PER_GAME = 8;
    std::vector<Turn> turns;
    for (int32_t start = 0; start < 60; start += 3) {
        ScriptedGame game = start_scripted_game(N, start);
        int32_t seen = 0;
        play_scripted_game(game, greedy, [&](const ScriptedGame& turn, const ComputerMove&) {
            if (keep(turn)) {
                turns.push_back(turn);
            }
            ++seen;
            return seen < TURNS_PER_GAME;
        });
    }
    return turns;
}

void run_turns(benchmark::State& state, const std::vector<Turn>& turns) {
    if (turns.empty()) {
        state.SkipWithError("no positions of this kind");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        const Turn& t = turns[k];
        ComputerMove move = choose_computer_move(t.board, t.computer_row, Points{t.player_points, t.computer_points});
        benchmark::DoNotOptimize(move);
        k = k + 1 == turns.size() ? 0 : k + 1;
    }
    state.counters["positions"] = static_cast<double>(turns.size());
}

void BM_choose_computer_move_mixed(benchmark::State& state) {
    static const std::vector<Turn> turns = collect_turns([](const Turn&) { return true; });
    int32_t leads = 0;
    for (const Turn& t : turns) {
        leads += has_lead(t) ? 1 : 0;
    }
    run_turns(state, turns);
    state.counters["lead_positions"] = leads;
}
BENCHMARK(BM_choose_computer_move_mixed);

void BM_choose_computer_move_lead(benchmark::State& state) {
    static const std::vector<Turn> turns = collect_turns(has_lead);
    run_turns(state, turns);
}
BENCHMARK(BM_choose_computer_move_lead);

void BM_choose_computer_move_catch_up(benchmark::State& state) {
    static const std::vector<Turn> turns = collect_turns([](const Turn& t) { return !has_lead(t); });
    run_turns(state, turns);
}
BENCHMARK(BM_choose_computer_move_catch_up);

void BM_deal_board(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Board board{};
    int32_t start = 0;
    for (auto _ : state) {
        int32_t seed = start;
        deal_board(board, n, seed);
        benchmark::DoNotOptimize(board);
        start = start == 59 ? 0 : start + 1;
    }
}
BENCHMARK(BM_deal_board)->Arg(6)->Arg(9);

}  // namespace
