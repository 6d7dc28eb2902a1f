#pragma once
// Games for the hall's tests: the won games of the tree's corpus, any of them under
// another name (the same play, another game), and forgeries made from them.
#include <cstdint>
#include <string>
#include <vector>

struct CorpusGame {
    std::string text;  // header and the one game, LF ended
    int32_t size;
    int32_t player_points;
    int32_t computer_points;
    bool won;
};

// Every game of tests/games/corpus.txt, each as a file of its own, with what --verify
// said of it (tests/games/corpus.verified).
const std::vector<CorpusGame>& corpus_games();
std::vector<CorpusGame> won_corpus_games();

// The game's text with its name line replaced (name given as the format quotes it, without quotes).
std::string renamed(const std::string& game, const std::string& quoted_name);
// The text with `line` put before the first line that begins with `before`.
std::string inserted(const std::string& game, const std::string& line, const std::string& before);
// The text with the first line that begins with `starts` replaced by `line`; removed when line is empty.
std::string replaced(const std::string& game, const std::string& starts, const std::string& line);

// A game played by a greedy player (the largest number of its column) on the deal,
// against the game's computer, except that the computer's pick number `changed` (from 0)
// is taken from another column of its row: a game of a computer that is not the game's.
// changed -1: the game's computer throughout.
std::string greedy_game(int32_t size, int32_t seed, int32_t changed);
