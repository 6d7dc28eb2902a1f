#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"

namespace {

// The computer's turns are measured on the largest board, where its scans are longest.
constexpr int32_t N = BOARD_MAX;

struct Turn {
    Board board;
    int32_t r;
    int32_t computer_points;
    int32_t player_points;
};

bool has_lead(const Turn& t)
{
    for (int32_t j = 1; j <= N; ++j) {
        const int32_t v = cell(t.board, t.r, j);
        if (v != EMPTY_CELL && t.computer_points + v > t.player_points) {
            return true;
        }
    }
    return false;
}

// Computer turns of dealt 9 x 9 games against a scripted player, the computer
// playing for real; the first few turns of every game are kept.
std::vector<Turn> collect_turns(bool (*keep)(const Turn&))
{
    constexpr int32_t TURNS_PER_GAME = 8;
    std::vector<Turn> turns;
    for (int32_t start = 0; start < 60; start += 3) {
        Board board{};
        int32_t seed = start;
        deal_board(board, N, seed);
        int32_t player_points = 0;
        int32_t computer_points = 0;
        int32_t column = 1;
        for (int32_t k = 0; k < TURNS_PER_GAME; ++k) {
            if (line_exhausted(board, N, Column{column})) {
                break;
            }
            // A greedy player (the largest number of its column) often keeps the
            // lead, so the computer meets catch-up turns as well as lead turns.
            int32_t row = 0;
            for (int32_t i = 1; i <= N; ++i) {
                const int32_t v = cell(board, i, column);
                if (v != EMPTY_CELL && (row == 0 || v > cell(board, row, column))) {
                    row = i;
                }
            }
            take_cell(board, row, column, player_points);
            if (line_exhausted(board, N, Row{row})) {
                break;
            }
            const Turn t{board, row, computer_points, player_points};
            if (keep(t)) {
                turns.push_back(t);
            }
            const ComputerMove move = choose_computer_move(board, N, row, computer_points, player_points);
            take_cell(board, row, move.column, computer_points);
            column = move.column;
            if (move.finisher) {
                break;
            }
        }
    }
    return turns;
}

void run_turns(benchmark::State& state, const std::vector<Turn>& turns)
{
    if (turns.empty()) {
        state.SkipWithError("no positions of this kind");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        const Turn& t = turns[k];
        ComputerMove move = choose_computer_move(t.board, N, t.r, t.computer_points, t.player_points);
        benchmark::DoNotOptimize(move);
        k = k + 1 == turns.size() ? 0 : k + 1;
    }
    state.counters["positions"] = static_cast<double>(turns.size());
}

void BM_choose_computer_move_mixed(benchmark::State& state)
{
    static const std::vector<Turn> turns = collect_turns([](const Turn&) { return true; });
    int32_t leads = 0;
    for (const Turn& t : turns) {
        leads += has_lead(t) ? 1 : 0;
    }
    run_turns(state, turns);
    state.counters["lead_positions"] = leads;
}
BENCHMARK(BM_choose_computer_move_mixed);

void BM_choose_computer_move_lead(benchmark::State& state)
{
    static const std::vector<Turn> turns = collect_turns(has_lead);
    run_turns(state, turns);
}
BENCHMARK(BM_choose_computer_move_lead);

void BM_choose_computer_move_catch_up(benchmark::State& state)
{
    static const std::vector<Turn> turns = collect_turns([](const Turn& t) { return !has_lead(t); });
    run_turns(state, turns);
}
BENCHMARK(BM_choose_computer_move_catch_up);

void BM_deal_board(benchmark::State& state)
{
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
