// Makes tests/games/corpus.txt: games of many scripted players over every deal, of which
// those are kept that show something no earlier kept game showed (a step of the
// computer's rule, an ending, a tie, on each size), each with a name of another kind
// and refused lines among its picks. Run once, its output checked in:
//   ./build/dukalo_corpus_maker > tests/games/corpus.txt
//   ./build/dukalo --verify tests/games/corpus.txt > tests/games/corpus.verified
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/game_check.hpp"
#include "game/recorded_game.hpp"

namespace {

struct Played {
    std::vector<std::string> lines;
    std::set<std::string> features;
    GameEnding ending;
    int32_t player;
    int32_t computer;
};

const char* const STAGE_NAMES[] = {"finisher", "lead", "last-numbers", "forcing", "look-ahead", "default"};
const char* const ENDING_NAMES[] = {"column", "row", "finisher", "left"};

// Lines the prompt refuses: no number, a blank first, a number the column lacks is added per game.
const char* const REFUSED[] = {"x", "", " 4", "-", "--5", "+3", "a7", "?"};

Played play(int32_t n, int32_t seed, int32_t policy, int32_t refusals, int32_t leave_at) {
    Played played{};
    Board board{};
    std::fill(std::begin(board.cells), std::end(board.cells), EMPTY_CELL);
    int32_t s = seed;
    deal_board(board, n, s);
    int32_t column = 1;
    int32_t pp = 0;
    int32_t cp = 0;
    int32_t picks = 0;
    for (;;) {
        if (line_exhausted(board, Column{column})) {
            played.ending = GameEnding::PLAYER_OUT;
            break;
        }
        std::vector<int32_t> numbers;
        std::vector<int32_t> absent;
        for (int32_t v = -9; v <= 9; ++v) {
            if (find_in_column(board, Column{column}, v) == 0) {
                absent.push_back(v);
            }
        }
        for (int32_t i = 1; i <= n; ++i) {
            if (cell(board, i, column) != EMPTY_CELL) {
                numbers.push_back(cell(board, i, column));
            }
        }
        if (picks == leave_at) {
            played.lines.emplace_back(picks % 2 == 0 ? "i" : "Izlaz");
            played.ending = GameEnding::LEFT;
            break;
        }
        if (refusals > 0 && picks % 3 == refusals % 3) {
            played.lines.emplace_back(REFUSED[(picks + refusals) % 8]);
            played.lines.push_back(std::to_string(absent[static_cast<size_t>(picks) % absent.size()]));
        }
        size_t k = 0;
        switch (policy) {
        case 0:
            k = 0;
            break;
        case 1:
            k = numbers.size() - 1;
            break;
        case 2:
            k = static_cast<size_t>(std::max_element(numbers.begin(), numbers.end()) - numbers.begin());
            break;
        case 3:
            k = static_cast<size_t>(std::min_element(numbers.begin(), numbers.end()) - numbers.begin());
            break;
        case 4:
            k = static_cast<size_t>(picks) % numbers.size();
            break;
        default:
            k = static_cast<size_t>(picks * 7 + seed) % numbers.size();
            break;
        }
        const int32_t value = numbers[k];
        // A pick typed with something after its two bytes, now and then.
        played.lines.push_back(std::to_string(value) + (picks % 5 == 4 ? " ok" : ""));
        const int32_t row = find_in_column(board, Column{column}, value);
        pp += take_cell(board, row, column);
        ++picks;
        if (line_exhausted(board, Row{row})) {
            played.ending = GameEnding::COMPUTER_OUT;
            break;
        }
        ComputerStage stage = ComputerStage::LEAD;
        const ComputerMove move = choose_computer_move(board, row, Points{pp, cp}, stage);
        played.features.insert(std::string("stage ") + STAGE_NAMES[static_cast<int>(stage)]);
        cp += take_cell(board, row, move.column);
        if (move.finisher) {
            played.ending = GameEnding::FINISHER;
            break;
        }
        column = move.column;
    }
    played.player = pp;
    played.computer = cp;
    const std::string size = "size " + std::to_string(n);
    played.features.insert(std::string("ending ") + ENDING_NAMES[static_cast<int>(played.ending)]);
    played.features.insert(size + " ending " + ENDING_NAMES[static_cast<int>(played.ending)]);
    if (played.ending != GameEnding::LEFT) {
        const char* result = pp > cp ? "player" : pp < cp ? "computer" : "tie";
        played.features.insert(std::string("result ") + result);
        played.features.insert(size + " result " + result);
    }
    return played;
}

// Names as the table keeps them: plain, blank (kept as TI), full width, code page 437
// letters and box bytes, the control glyphs and the house the table keeps, masked bytes ("?"),
// quotes and backslashes.
const char* const NAMES[] = {
    "Ana",
    "TI",
    "ABCDEFGH",
    "\x8E\x99\x9A\x84\x94\x81",
    "\x01\x02\x03\x04\x05\x06\x0B\x0C",
    "M?rko?",
    "\"Q\" \\",
    "a b  c",
    "\xC9\xCD\xBB\xB3\xDB\xFF",
    "\x0E\x0F\x10\x11\x12\x13\x14\x15",
    "\x16\x17\x18\x19\x1C\x1D\x1E\x1F",
    "~!@#$%^&",
    "\x7F\x80\xA0\xE1\xFE",
    "Ventir",
};

void print_game(int32_t n, int32_t seed, const char* name, const Played& played, int32_t end_seconds) {
    static RecordedGame game;
    const char version[] = "1.0.0";
    std::copy(version, version + 5, game.version);
    game.version_length = 5;
    game.size = n;
    game.seed = seed;
    std::fill(std::begin(game.name), std::end(game.name), ' ');
    std::copy(name, name + std::min<size_t>(8, std::char_traits<char>::length(name)), game.name);
    game.line_count = static_cast<int32_t>(played.lines.size());
    for (size_t k = 0; k < played.lines.size(); ++k) {
        std::copy(played.lines[k].begin(), played.lines[k].end(), game.lines[k].bytes);
        game.lines[k].length = static_cast<int32_t>(played.lines[k].size());
    }
    game.left = played.ending == GameEnding::LEFT;
    game.end_seconds = end_seconds;
    static char text[RECORDING_GAME_LIMIT];
    const int32_t length = write_recorded_game(game, text, RECORDING_GAME_LIMIT);
    // As --record writes it: each line ended by CR LF.
    for (int32_t k = 0; k < length; ++k) {
        if (text[k] == '\n') {
            std::fputc('\r', stdout);
        }
        std::fputc(text[k], stdout);
    }
}

}  // namespace

int main() {
    std::printf("%s\r\n", RECORDING_HEADER);
    std::set<std::string> seen;
    int32_t kept = 0;
    for (int32_t n = 6; n <= 9; ++n) {
        for (int32_t policy = 0; policy <= 5; ++policy) {
            for (int32_t seed = 0; seed < 60; ++seed) {
                const int32_t leave_at = (seed % 17 == 3) ? 1 + seed % 4 : -1;
                const Played played = play(n, seed, policy, seed % 4, leave_at);
                bool fresh = false;
                for (const std::string& feature : played.features) {
                    fresh = fresh || seen.count(feature) == 0;
                }
                if (!fresh) {
                    continue;
                }
                seen.insert(played.features.begin(), played.features.end());
                print_game(n, seed, NAMES[kept % (sizeof NAMES / sizeof NAMES[0])], played, (kept * 13) % 60);
                ++kept;
            }
        }
    }
    for (const std::string& feature : seen) {
        std::fprintf(stderr, "%s\n", feature.c_str());
    }
    return 0;
}
