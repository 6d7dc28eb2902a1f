#pragma once
// Files of recorded games (doc/recorded-games.md): the appends of --record, the check
// of --verify and the games that --replay reads, one at a time.
#include "game/recorded_game.hpp"

// A file that can take games: missing, empty, or of recorded games. Otherwise the
// reason on standard error and status 2, before the terminal is touched.
void check_record_file(const char* path);
// The game at the end of the file, whole or not at all (the file is rewritten beside
// itself, as the score table is); the header first when the file is new or empty.
void append_recorded_game(const char* path, const RecordedGame& game);

// Every game checked and its verdict line on standard output; ends the program: 0 when
// every game is legal, 1 when one is not, 2 when the file is not of recorded games.
[[noreturn]] void verify_recordings(const char* path);

// Before a replay: every game of the file legal, else what --verify says on standard
// error and its status.
void check_replay_file(const char* path);
// The games of the file one by one; false after the last.
void open_replay(const char* path);
bool next_replay_game(RecordedGame& game);
