// The reading player for a carrier that is not a terminal (the page's live region): it
// hears the reader's lines on standard input, exactly as the program wrote them, and
// types each answer as a line on standard output. At the end of its input it reads the
// score file named by its argument and prints what it found: "fault: ..." lines, then
// "heard GAMES games, WINS won, LOSSES lost".
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/reading_player.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: reading_player_pipe SCORE_FILE\n", stderr);
        return 2;
    }
    ReadingPlayer player({
        {'a', "Slijepi", greedy, true, true},
        {'b', "Uho", first_number, false, true},
        {'c', "Sluh", spread, false, false},
        {'d', "Brajica", greedy, false, false},
    });
    std::string heard;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        heard.append(buffer, static_cast<size_t>(got));
        if (const std::optional<std::string> line = player.answer(heard)) {
            std::printf("%s\n", line->c_str());
            std::fflush(stdout);
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& puzzle : player.puzzles()) {
        std::printf("fault: %s\n", puzzle.c_str());
    }
    int wins = 0;
    int losses = 0;
    for (const HeardGame& game : player.games()) {
        const std::string faults = check_against_rules(game);
        if (!faults.empty()) {
            std::printf("fault: the %d x %d game: %s\n", game.n, game.n, faults.c_str());
        }
        wins += game.winner > 0 ? 1 : 0;
        losses += game.winner < 0 ? 1 : 0;
    }
    if (!player.games().empty()) {
        const std::string faults = check_table_against_file(player.games().back().table, file);
        if (!faults.empty()) {
            std::printf("fault: the table: %s\n", faults.c_str());
        }
    }
    if (!player.said_goodbye()) {
        std::printf("fault: no goodbye heard\n");
    }
    for (const std::string& line : player.lines()) {
        if (line.size() > 40) {
            std::printf("fault: wider than 40: %s\n", line.c_str());
        }
    }
    std::printf("heard %zu games, %d won, %d lost\n", player.games().size(), wins, losses);
    return 0;
}
