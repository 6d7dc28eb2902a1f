#pragma once
// A player who cannot see the screen: it hears only the reader's lines (--reader), answers
// each question by what it heard, and keeps what it heard of every game, so that a test
// can check it against the game's own rules and the table against the file. It knows
// nothing of how the lines are carried: it is given all the output so far and says
// what to type when the output has stopped at a question.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/board.hpp"
#include "harness/scripted_game.hpp"

// What the player means to do in one game; the keys it types follow from what it hears.
struct GamePlan {
    char size;         // the menu's letter, a to d
    std::string name;  // typed at the name question
    PickPolicy pick;   // among the numbers heard in its column
    // At the first move: the board key, the repeat key and a line that is no number, each
    // once; at a later move one number that its column does not hold.
    bool use_keys;
    bool refuse_once;
};

// One thing heard during a game, in the order heard.
struct Heard {
    enum Kind : uint8_t {
        TURN,           // the player's turn: column, cells (row, value), both points
        COLUMN_EMPTY,   // the player's column is empty
        TYPED,          // the player typed value as its move
        REFUSED,        // "value is not in your column"
        NOT_A_NUMBER,   // a line that is no move was refused
        COMPUTER_PICK,  // the computer in row took value from column
        ROW_EMPTY,      // the computer's row is empty
    };
    explicit Heard(Kind heard_kind) : kind(heard_kind) {}
    Kind kind;
    int32_t column = 0;
    int32_t row = 0;
    int32_t value = 0;
    std::vector<std::pair<int32_t, int32_t>> cells;
    int32_t player_points = 0;
    int32_t computer_points = 0;
};

struct HeardEntry {
    int32_t rank;
    std::string name;
    int32_t points;
};
using HeardTable = std::array<std::vector<HeardEntry>, 4>;

struct HeardGame {
    int32_t n = 0;
    std::string name;
    // The board as the board key read it at the first move (EMPTY_CELL for an empty cell).
    Board board{};
    bool board_heard = false;
    std::vector<Heard> steps;
    // The end: 1 the player won, -1 the computer, 0 a tie; the points said; the remark lines.
    int32_t winner = 0;
    int32_t player_points = 0;
    int32_t computer_points = 0;
    std::vector<std::string> remark;
    bool result_repeated = false;  // the repeat key at the replay said the same again
    int32_t place = 0;             // "your place" said, 0 when not
    HeardTable table;
    bool table_repeated = false;
    bool table_unreadable = false;  // "the table cannot be read" said instead
};

class ReadingPlayer {
public:
    explicit ReadingPlayer(std::vector<GamePlan> plans);

    // All the output so far. Returns the line to type when the output ends at a question
    // not answered yet; nothing when more output is due.
    std::optional<std::string> answer(const std::string& output);

    bool said_goodbye() const { return goodbye_; }
    const std::vector<HeardGame>& games() const { return games_; }
    // Lines heard that the player did not understand, and lines longer than 40.
    const std::vector<std::string>& puzzles() const { return puzzles_; }
    // Every complete line heard, the questions with what was typed after them.
    const std::vector<std::string>& lines() const { return lines_; }
    int32_t rules_heard() const { return rules_heard_; }

private:
    void hear(const std::string& line);
    void hear_list(const std::string& list);
    std::string decide(const std::string& question);
    std::string move();
    int32_t refusals() const;
    HeardGame& game() { return games_.back(); }

    std::vector<GamePlan> plans_;
    std::vector<HeardGame> games_;
    std::vector<std::string> puzzles_;
    std::vector<std::string> lines_;
    size_t parsed_ = 0;
    // What was typed at the last question, whose echo (if any) follows it.
    std::optional<std::string> typed_;
    bool goodbye_ = false;
    int32_t rules_heard_ = 0;
    bool rules_asked_ = false;
    bool menu_refused_ = false;
    // Lines of a list that goes on over several lines (a column, the board).
    std::string pending_;
    int32_t table_size_ = -1;
    int32_t moves_ = 0;
    int32_t keys_typed_ = 0;
    bool refused_done_ = false;
    int32_t replay_asked_ = 0;
    int32_t table_pauses_ = 0;
    int32_t tables_heard_ = 0;
    bool in_result_ = false;
    bool in_rules_ = false;
    bool menu_refused_typed_ = false;
    bool name_asked_ = false;
    int32_t picks_ = 0;
    int32_t planned_refusals_ = 0;
    HeardTable previous_table_;
};

bool operator==(const HeardEntry& a, const HeardEntry& b);

// What a heard game breaks of the rules, replayed on its heard board with the game's
// own rules and computer: empty when nothing.
std::string check_against_rules(const HeardGame& game);
// Where the heard table differs from the score file's bytes: empty when nowhere.
std::string check_table_against_file(const HeardTable& table, const std::string& file);
// Where the raw output breaks the reader's form: an escape byte, a line end other than
// CR LF (line_end, as the carrier delivers it), a line wider than the cells.
std::string check_reader_form(const std::string& output, const std::string& line_end, size_t cells);

// Plays through a carrier of the program's output and typing (a Session, or another with
// its wait_for, output and type) until the goodbye is heard: false when the output
// stopped before that at no question the player knows.
template <typename Carrier>
bool play_by_ear(Carrier& carrier, ReadingPlayer& player, int timeout_ms = 20000) {
    for (;;) {
        std::optional<std::string> line;
        const bool waiting = carrier.wait_for(
            [&](const auto&) {
                line = player.answer(carrier.output());
                return line.has_value() || player.said_goodbye();
            },
            timeout_ms);
        if (!waiting) {
            return false;
        }
        if (!line) {
            return true;
        }
        carrier.type(*line);
    }
}
