/*
 * Replays recorded games by the rules and turns each outcome into a verdict line. For a game that
 * the reader delivers, the header fields are tested first; then the typed lines drive a board
 * dealt from the recorded seed, with the computer's picks worked out anew. A legal game that was
 * played to its end may enter the running table, and its rank goes into the line. RecordingCheck
 * carries the reader's position, the table and the counts between calls, so start_recording_check
 * must run before the first check_next_game, and the ranks depend on the games coming in file
 * order.
 */
#include "game/game_check.hpp"

#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/typed_entry.hpp"

namespace {

constexpr int32_t SMALLEST_SIZE = 6;
constexpr int32_t LARGEST_SIZE = 9;
constexpr int32_t TABLE_RANKS = 20;
// Lies below any total a game can reach: at most 81 cells of at least -9 give no less than -729,
// so a winning score always beats a default entry.
constexpr int32_t DEFAULT_SCORE = -999;

// The bytes that the table's names never hold: they end a record, mark a file's end or
// drive the console, and the game turns them into "?" (the house 0x7F it keeps).
bool control_byte(const unsigned char byte) {
    return byte == 0 || byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13 || byte == 0x1A || byte == 0x1B;
}

// The reason is cut at the size of its field and gets no terminating zero, so readers must go by
// reason_length.
void illegal(GameVerdict& verdict, int32_t line, const char* reason) {
    verdict.legal = false;
    verdict.problem.line = line;
    verdict.problem.reason_length = 0;
    for (int32_t k = 0; reason[k] != '\0' && k < static_cast<int32_t>(sizeof verdict.problem.reason); ++k) {
        verdict.problem.reason[k] = reason[k];
        verdict.problem.reason_length = k + 1;
    }
}

bool name_kept(const RecordedGame& game, GameVerdict& verdict) {
    bool blank = true;
    for (const char c : game.name) {
        if (control_byte(static_cast<unsigned char>(c))) {
            illegal(verdict, game.first_line + 3, "the name holds a byte that the table does not keep");
            return false;
        }
        blank = blank && c == ' ';
    }
    if (blank) {
        illegal(verdict, game.first_line + 3, "a blank name, which the game keeps as TI");
        return false;
    }
    return true;
}

// The typed line's entry, its first two bytes as the prompt's two-character field takes them.
int32_t entry_of(const TypedLine& line) {
    // A short line is filled up with blanks and bytes after the second are ignored: "5" is judged
    // as '5' and ' ', an empty line as two blanks.
    const char c1 = line.length > 0 ? line.bytes[0] : ' ';
    const char c2 = line.length > 1 ? line.bytes[1] : ' ';
    return typed_entry(c1, c2);
}

// Plays the lines in the order of the game loop; false when they end before the game does.
// next_line_out: the first line that the game did not read.
bool play_lines(const RecordedGame& game, GameVerdict& verdict, int32_t& next_line_out) {
    next_line_out = 0;
    Board board{};
    // The deal writes rows and columns 1..size only; the remaining cells are marked empty, because
    // 0 would count as a number.
    for (int32_t& c : board.cells) {
        c = EMPTY_CELL;
    }
    int32_t seed = game.seed;
    deal_board(board, game.size, seed);
    int32_t player_column = 1;
    for (;;) {
        // Tested before a line is read, so a game that ends here needs no further typed line.
        if (line_exhausted(board, Column{player_column})) {
            verdict.ending = GameEnding::PLAYER_OUT;
            return true;
        }
        int32_t row = 0;
        // A refused entry, or a number that the column does not hold, uses up its line and leaves
        // row at 0, so the same turn goes on with the next line.
        while (row == 0) {
            if (next_line_out == game.line_count) {
                illegal(verdict, game.last_line, "the game is not over: the player is to pick");
                return false;
            }
            const int32_t entry = entry_of(game.lines[next_line_out]);
            ++next_line_out;
            if (entry == QUIT_ENTRY) {
                verdict.ending = GameEnding::LEFT;
                return true;
            }
            if (entry != REFUSED_ENTRY) {
                row = find_in_column(board, Column{player_column}, entry);
            }
        }
        verdict.points.player += take_cell(board, row, player_column);
        ++verdict.player_picks;
        const int32_t computer_row = row;
        // choose_computer_move needs a row with at least one number, so this test stands after the
        // player's cell is emptied and before the call.
        if (line_exhausted(board, Row{computer_row})) {
            verdict.ending = GameEnding::COMPUTER_OUT;
            return true;
        }
        const ComputerMove move = choose_computer_move(board, computer_row, verdict.points);
        verdict.points.computer += take_cell(board, computer_row, move.column);
        ++verdict.computer_picks;
        if (move.finisher) {
            verdict.ending = GameEnding::FINISHER;
            return true;
        }
        // The computer's column becomes the player's: after a computer pick in column 7, the next
        // typed number is looked up in column 7.
        player_column = move.column;
    }
}

// A small writer into a bounded line.
struct LineOut {
    char* bytes;
    int32_t capacity;
    // Counts the bytes asked for, including those that found no room, so it can exceed capacity;
    // verdict_line detects a cut line by that.
    int32_t length;
};

void put(LineOut& out, const char* text, int32_t length) {
    for (int32_t k = 0; k < length; ++k) {
        if (out.length < out.capacity) {
            out.bytes[out.length] = text[k];
        }
        ++out.length;
    }
}

void put(LineOut& out, const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    put(out, text, length);
}

void put_number(LineOut& out, int32_t value) {
    char digits[12];
    int32_t count = 0;
    // Widened to 64 bits before the sign changes, since the lowest int32_t has no positive
    // counterpart in 32 bits. Digits come out last first: -45 leaves '5', '4' in the buffer, which
    // is then walked backwards after the sign.
    auto magnitude = static_cast<uint32_t>(value < 0 ? -static_cast<int64_t>(value) : value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10U);
        magnitude /= 10U;
    } while (magnitude != 0);
    if (value < 0) {
        put(out, "-");
    }
    while (count > 0) {
        --count;
        put(out, &digits[count], 1);
    }
}

void put_quoted(LineOut& out, const char* bytes, int32_t length) {
    // A byte grows to at most four characters, as \xHH, and two quotes surround the text. If the
    // quoted form still does not fit, nothing is put.
    char quoted[4 * TYPED_LINE_LIMIT + 2];
    const int32_t quoted_length = quote_bytes(bytes, length, quoted, static_cast<int32_t>(sizeof quoted));
    put(out, quoted, quoted_length > 0 ? quoted_length : 0);
}

// Indexed by the value of GameEnding, so the order must follow that enum.
constexpr const char* ENDING_NAMES[] = {"column", "row", "finisher", "left"};

// game=K size=N seed=S name="..." then either the result or why the game is illegal.
int32_t verdict_line(const RecordingCheck& check, int32_t rank, char* bytes, int32_t capacity) {
    const RecordedGame& game = check.game;
    const GameVerdict& verdict = check.verdict;
    LineOut out{bytes, capacity, 0};
    put(out, "game=");
    put_number(out, check.games);
    put(out, " size=");
    put_number(out, game.size);
    put(out, " seed=");
    put_number(out, game.seed);
    int32_t name_length = RECORDED_NAME_BYTES;
    while (name_length > 0 && game.name[name_length - 1] == ' ') {
        --name_length;
    }
    put(out, " name=");
    put_quoted(out, game.name, name_length);
    if (!verdict.legal) {
        put(out, " illegal line=");
        put_number(out, verdict.problem.line);
        put(out, " why=");
        put_quoted(out, verdict.problem.reason, verdict.problem.reason_length);
    } else {
        put(out, " player=");
        put_number(out, verdict.points.player);
        put(out, " computer=");
        put_number(out, verdict.points.computer);
        put(out, " winner=");
        // LEFT is tested first, since the totals of an abandoned game name no winner.
        put(out, verdict.ending == GameEnding::LEFT                ? "none"
                 : verdict.points.player > verdict.points.computer ? "player"
                 : verdict.points.player < verdict.points.computer ? "computer"
                                                                   : "tie");
        put(out, " picks=");
        put_number(out, verdict.player_picks);
        put(out, " end=");
        put(out, ENDING_NAMES[static_cast<int32_t>(verdict.ending)]);
        put(out, " rank=");
        if (rank == 0) {
            put(out, "-");
        } else {
            put_number(out, rank);
        }
    }
    put(out, "\n");
    // A line that did not fit is reported as -1, although its beginning is already in bytes.
    return out.length <= out.capacity ? out.length : -1;
}

}  // namespace

void check_recorded_game(const RecordedGame& game, GameVerdict& verdict) {
    verdict = GameVerdict{};
    verdict.legal = true;
    // Must come before play_lines: a Board has room for 9 rows and columns, and deal_board does
    // not test the size it is given.
    if (game.size < SMALLEST_SIZE || game.size > LARGEST_SIZE) {
        illegal(verdict, game.first_line + 1, "a size outside 6 to 9");
        return;
    }
    if (game.seed > 59) {
        illegal(verdict, game.first_line + 2, "a seed outside 0 to 59");
        return;
    }
    if (!name_kept(game, verdict)) {
        return;
    }
    if (!game.left && game.end_seconds > 59) {
        illegal(verdict, game.last_line, "end seconds outside 0 to 59");
        return;
    }
    int32_t next_line = 0;
    if (!play_lines(game, verdict, next_line)) {
        return;
    }
    // play_lines stops at the first ending, so leftover lines mean that the record runs on past
    // it. The next two tests compare how the replay ended with how the record says it did.
    if (next_line < game.line_count) {
        illegal(verdict, game.lines[next_line].file_line, "a line typed after the game had ended");
    } else if (verdict.ending == GameEnding::LEFT && !game.left) {
        illegal(verdict, game.last_line, "the player left with i, and the game is recorded as ended");
    } else if (verdict.ending != GameEnding::LEFT && game.left) {
        illegal(verdict, game.last_line, "recorded as left, and the game ended by the rules");
    }
}

void start_table(TableScores& table) {
    for (auto& column : table.scores) {
        for (int32_t& score : column) {
            score = DEFAULT_SCORE;
        }
    }
}

int32_t enter_table(TableScores& table, int32_t size, Points points) {
    const int32_t player_points = points.player;
    if (size < SMALLEST_SIZE || size > LARGEST_SIZE || player_points <= points.computer) {
        return 0;
    }
    // Sizes 6 to 9 select tables 0 to 3.
    int32_t(&scores)[TABLE_RANKS] = table.scores[size - SMALLEST_SIZE];
    for (int32_t i = 0; i < TABLE_RANKS; ++i) {
        // The strict comparison places a score after its equals: 25 entering 30, 25, 25, 10 gets
        // index 3, rank 4, and 10 moves down.
        if (scores[i] < player_points) {
            // Shifting from the bottom up moves each score before its place is overwritten; the
            // last one drops out.
            for (int32_t k = TABLE_RANKS - 1; k > i; --k) {
                scores[k] = scores[k - 1];
            }
            scores[i] = player_points;
            return i + 1;
        }
    }
    return 0;
}

void start_recording_check(RecordingCheck& check) {
    check.reader = RecordingReader{};
    start_table(check.table);
    check.games = 0;
    check.illegal_games = 0;
}

ReadOutcome check_next_game(RecordingCheck& check, const char* bytes, int32_t length, bool final, char* out,
                            int32_t capacity, int32_t& out_length_out, Refusal& refusal) {
    out_length_out = 0;
    // After MORE, check.game may be partly filled and must not be used; the next call starts that
    // game again.
    const ReadOutcome outcome = read_recorded_game(check.reader, bytes, length, final, check.game, refusal);
    if (outcome != ReadOutcome::GAME) {
        return outcome;
    }
    ++check.games;
    check_recorded_game(check.game, check.verdict);
    int32_t rank = 0;
    // An illegal game is counted but still returned as GAME, so the check can go on to the games
    // behind it. Like a game that was left, it keeps rank 0 and does not touch the table.
    if (!check.verdict.legal) {
        ++check.illegal_games;
    } else if (check.verdict.ending != GameEnding::LEFT) {
        rank = enter_table(check.table, check.game.size, check.verdict.points);
    }
    out_length_out = verdict_line(check, rank, out, capacity);
    return outcome;
}
