/*
 * Supplies recorded games as texts, each a header line and one game: read from the corpus, edited
 * from another text, or played out here. Corpus games are paired by position with the lines of a
 * second file that holds their results. The editing functions split a text into lines, change the
 * first line with a given start and join the lines again, so their result has plain line feeds
 * even where nothing matched.
 */
#include "hall_games.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/recorded_game.hpp"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::vector<CorpusGame> read_corpus() {
    const std::vector<std::string> lines = lines_of(file_text(DUKALO_SOURCE_DIR "/tests/games/corpus.txt"));
    const std::vector<std::string> verdicts = lines_of(file_text(DUKALO_SOURCE_DIR "/tests/games/corpus.verified"));
    std::vector<CorpusGame> games;
    std::string text;
    // Starts at 1 to skip the corpus header and runs one past the last line, so that the last
    // game, which no "game " line follows, is stored too. At the first "game " line the text is
    // still empty and nothing is stored.
    for (std::size_t k = 1; k <= lines.size(); ++k) {
        if (k == lines.size() || lines[k].rfind("game ", 0) == 0) {
            if (!text.empty()) {
                games.push_back(CorpusGame{std::string(RECORDING_HEADER) + "\n" + text, 0, 0, 0, false});
            }
            text.clear();
        }
        if (k < lines.size() && !lines[k].empty()) {
            text += lines[k] + "\n";
        }
    }
    EXPECT_EQ(games.size(), verdicts.size());
    for (std::size_t k = 0; k < games.size() && k < verdicts.size(); ++k) {
        const std::string& verdict = verdicts[k];
        // Returns all from the value to the end of the line; stoi then stops at the first
        // character that is no digit, so "-16 computer=13" gives -16. The blank before the key
        // keeps it from matching the tail of a longer key. A missing key gives an empty string, on
        // which stoi throws.
        const auto field = [&verdict](const std::string& key) {
            const std::size_t at = verdict.find(" " + key + "=");
            return at == std::string::npos ? std::string() : verdict.substr(at + key.size() + 2);
        };
        games[k].size = std::stoi(field("size"));
        games[k].player_points = std::stoi(field("player"));
        games[k].computer_points = std::stoi(field("computer"));
        games[k].won = field("winner").rfind("player ", 0) == 0;
    }
    return games;
}

}  // namespace

const std::vector<CorpusGame>& corpus_games() {
    // The files are read at the first call only, and the reference stays valid until the program
    // ends.
    static const std::vector<CorpusGame> games = read_corpus();
    return games;
}

std::vector<CorpusGame> won_corpus_games() {
    std::vector<CorpusGame> won;
    for (const CorpusGame& game : corpus_games()) {
        if (game.won) {
            won.push_back(game);
        }
    }
    return won;
}

// An empty line argument removes the matched line instead of replacing it.
std::string replaced(const std::string& game, const std::string& starts, const std::string& line) {
    std::vector<std::string> lines = lines_of(game);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind(starts, 0) == 0) {
            if (line.empty()) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                lines[k] = line;
            }
            break;
        }
    }
    return joined(lines);
}

// The name goes between the quotes as it stands, so the caller must have escaped it already.
std::string renamed(const std::string& game, const std::string& quoted_name) {
    return replaced(game, "name ", "name \"" + quoted_name + "\"");
}

std::string inserted(const std::string& game, const std::string& line, const std::string& before) {
    std::vector<std::string> lines = lines_of(game);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].rfind(before, 0) == 0) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(k), line);
            break;
        }
    }
    return joined(lines);
}

// Plays a full game in which the player takes the largest number of the column each time. At the
// computer's move numbered changed, from 0, its pick is swapped for the first other number of its
// row, if there is one; a negative value swaps nothing. Only the player's numbers are written, so
// a swap shows only in what the player types afterwards.
std::string greedy_game(int32_t size, int32_t seed, int32_t changed) {
    Board board{};
    // Zero is a valid number on the board, so the zeros of Board{} would not count as empty.
    for (int32_t& c : board.cells) {
        c = EMPTY_CELL;
    }
    // The deal works on a copy, so the seed written into the text is the caller's.
    int32_t deal_seed = seed;
    deal_board(board, size, deal_seed);
    std::string text = std::string(RECORDING_HEADER) + "\ngame 1.0.0\nsize " + std::to_string(size) + "\nseed " +
                       std::to_string(seed) + "\nname \"Greedy\"\n";
    int32_t player = 0;
    int32_t computer = 0;
    int32_t column = 1;
    for (int32_t move = 0;; ++move) {
        if (line_exhausted(board, Column{column})) {
            break;
        }
        int32_t row = 0;
        for (int32_t i = 1; i <= size; ++i) {
            // The strict comparison keeps the upper row among equal numbers, and that row is where
            // the computer must pick.
            if (cell(board, i, column) != EMPTY_CELL &&
                (row == 0 || cell(board, i, column) > cell(board, row, column))) {
                row = i;
            }
        }
        text += "line \"" + std::to_string(cell(board, row, column)) + "\"\n";
        player += take_cell(board, row, column);
        if (line_exhausted(board, Row{row})) {
            break;
        }
        ComputerMove pick = choose_computer_move(board, row, Points{player, computer});
        if (move == changed) {
            for (int32_t j = 1; j <= size; ++j) {
                if (j != pick.column && cell(board, row, j) != EMPTY_CELL) {
                    pick.column = j;
                    // The swapped pick no longer ends the game by itself; the check at the top of
                    // the loop ends it if the new column is empty.
                    pick.finisher = false;
                    break;
                }
            }
        }
        computer += take_cell(board, row, pick.column);
        if (pick.finisher) {
            break;
        }
        column = pick.column;
    }
    return text + "end 0\n";
}
