#pragma once
// The check of recorded games: each game played again by the rules and the computer of
// the game, and its verdict as one stable line. Pure: no system, no heap; a server
// gives it the bytes of a file (or of a request) as they come.
#include <cstdint>

#include "game/points.hpp"
#include "game/recorded_game.hpp"

enum class GameEnding : uint8_t {
    PLAYER_OUT,    // the player's column was empty at the player's turn
    COMPUTER_OUT,  // the computer's row was empty after the player's pick
    FINISHER,      // the computer took the last number of a column and won
    LEFT,          // the player typed i at the move prompt
};

struct GameVerdict {
    bool legal;
    // Which line, and why, when the game is not legal.
    Refusal problem;
    GameEnding ending;
    Points points;
    int32_t player_picks;
    int32_t computer_picks;
};

// Plays the game again: every pick where it was made, the end where the rules end it,
// the size, the seed, the end seconds and the name as the game and its table keep them.
void check_recorded_game(const RecordedGame& game, GameVerdict& verdict);

// The scores of a table of 20 for each size, as a new score file starts them.
struct TableScores {
    int32_t scores[4][20];
};
void start_table(TableScores& table);
// A won game enters as the table does (after equal scores): its rank, or 0.
int32_t enter_table(TableScores& table, int32_t size, Points points);

// The check of a whole file, game after game, with the table its wins make.
struct RecordingCheck {
    RecordingReader reader;
    TableScores table;
    int32_t games;
    int32_t illegal_games;
    RecordedGame game;
    GameVerdict verdict;
};
void start_recording_check(RecordingCheck& check);

// The next game of the bytes (the file from check.reader.offset on; final at its end):
// GAME with its verdict line (LF ended) in out and its length in out_length_out, END,
// MORE (give more bytes), or REFUSED (the file is not of recorded games; refusal says where).
ReadOutcome check_next_game(RecordingCheck& check, const char* bytes, int32_t length, bool final, char* out,
                            int32_t capacity, int32_t& out_length_out, Refusal& refusal);

// Room enough for one verdict line.
inline constexpr int32_t VERDICT_LINE_CAPACITY = 256;
