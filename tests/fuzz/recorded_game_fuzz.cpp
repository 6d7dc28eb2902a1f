// The reader of recorded games on any bytes, whole and in pieces. Checked: no crash and
// no hang; the pieces give the same games, refusal line and reason as the whole; every
// refusal names a line of the input (or the one after its last) and says why; every
// game read is within the limits, is written back to a text that reads as the same
// game, and gets the same verdict and verdict line twice.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "game/game_check.hpp"
#include "game/recorded_game.hpp"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Result {
    std::vector<std::string> games;
    ReadOutcome last = ReadOutcome::END;
    int32_t line = 0;
    std::string reason;
};

std::string text_of(const RecordedGame& game) {
    std::string text(RECORDING_GAME_LIMIT, '\0');
    const int32_t length = write_recorded_game(game, text.data(), RECORDING_GAME_LIMIT);
    require(length > 0);
    text.resize(static_cast<size_t>(length));
    return text;
}

bool same_game(const RecordedGame& a, const RecordedGame& b) {
    if (a.size != b.size || a.seed != b.seed || a.line_count != b.line_count || a.left != b.left ||
        (!a.left && a.end_seconds != b.end_seconds) || std::string(a.name, 8) != std::string(b.name, 8) ||
        std::string(a.version, static_cast<size_t>(a.version_length)) !=
            std::string(b.version, static_cast<size_t>(b.version_length))) {
        return false;
    }
    for (int32_t k = 0; k < a.line_count; ++k) {
        if (std::string(a.lines[k].bytes, static_cast<size_t>(a.lines[k].length)) !=
            std::string(b.lines[k].bytes, static_cast<size_t>(b.lines[k].length))) {
            return false;
        }
    }
    return true;
}

// The bytes given in pieces of the chosen sizes (all at once for 0).
Result read_in_pieces(const std::string& bytes, const std::vector<size_t>& pieces) {
    static RecordedGame game;
    static RecordedGame again;
    Result result;
    RecordingReader reader{};
    Refusal refusal{};
    size_t given = pieces.empty() ? bytes.size() : 0;
    size_t next_piece = 0;
    for (int32_t steps = 0;; ++steps) {
        require(steps < 1000000);
        const auto from = static_cast<size_t>(reader.offset);
        require(from <= given);
        const bool final = given == bytes.size();
        const ReadOutcome outcome =
            read_recorded_game(reader, bytes.data() + from, static_cast<int32_t>(given - from), final, game, refusal);
        if (outcome == ReadOutcome::MORE) {
            require(!final);
            given = std::min(bytes.size(), given + pieces[next_piece++ % pieces.size()]);
            continue;
        }
        if (outcome != ReadOutcome::GAME) {
            result.last = outcome;
            if (outcome == ReadOutcome::REFUSED) {
                result.line = refusal.line;
                result.reason.assign(refusal.reason, static_cast<size_t>(refusal.reason_length));
            }
            return result;
        }
        require(reader.offset > static_cast<int64_t>(from));
        require(game.line_count >= 0 && game.line_count <= RECORDED_LINES_LIMIT);
        require(game.last_line - game.first_line + 1 == game.line_count + 5);
        const std::string text = text_of(game);
        // The game's own text reads back as the same game.
        RecordingReader back{};
        Refusal back_refusal{};
        const std::string file = std::string(RECORDING_HEADER) + "\n" + text;
        require(read_recorded_game(back, file.data(), static_cast<int32_t>(file.size()), true, again, back_refusal) ==
                ReadOutcome::GAME);
        require(same_game(game, again));
        GameVerdict first{};
        GameVerdict second{};
        check_recorded_game(game, first);
        check_recorded_game(again, second);
        require(first.legal == second.legal && first.points.player == second.points.player &&
                first.points.computer == second.points.computer && first.player_picks == second.player_picks);
        if (!first.legal) {
            require(first.problem.line >= game.first_line && first.problem.line <= game.last_line);
            require(first.problem.reason_length > 0);
        }
        result.games.push_back(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<size_t> pieces = {static_cast<size_t>(data[0] % 7) + 1, static_cast<size_t>(data[0] / 7) + 1};
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Result whole = read_in_pieces(bytes, {});
    const Result pieced = read_in_pieces(bytes, pieces);
    require(whole.games == pieced.games && whole.last == pieced.last && whole.line == pieced.line &&
            whole.reason == pieced.reason);
    if (whole.last == ReadOutcome::REFUSED) {
        int32_t lines = 1;
        for (const char c : bytes) {
            lines += c == '\n' ? 1 : 0;
        }
        require(whole.line >= 1 && whole.line <= lines + 1);
        require(!whole.reason.empty());
    }
    // The whole file's check gives a verdict line for every game.
    static RecordingCheck check;
    start_recording_check(check);
    char line[VERDICT_LINE_CAPACITY];
    int32_t line_length = 0;
    Refusal refusal{};
    size_t verdicts = 0;
    for (;;) {
        const auto from = static_cast<size_t>(check.reader.offset);
        const ReadOutcome outcome =
            check_next_game(check, bytes.data() + from, static_cast<int32_t>(bytes.size() - from), true, line,
                            VERDICT_LINE_CAPACITY, line_length, refusal);
        if (outcome != ReadOutcome::GAME) break;
        require(line_length > 0 && line[line_length - 1] == '\n');
        ++verdicts;
    }
    require(verdicts == whole.games.size());
    return 0;
}
