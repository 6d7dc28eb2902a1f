/*
 * Plays scripted games through a text interface made for a screen reader, knowing just what the
 * output says, and then judges what it heard. Each call of answer() takes the whole output so far,
 * passes the new complete lines to hear(), and when the unfinished rest is a known question gets
 * the reply from decide(). hear() turns lines into the steps, points and tables of the current
 * HeardGame, and lines it can't place go to puzzles_. After the session, the check functions
 * compare that record with the game's own rules, the table with its file, and the raw output with
 * the line format, each returning a text of faults that is empty when all agrees.
 */
#include "harness/reading_player.hpp"

#include <algorithm>
#include <regex>
#include <sstream>
#include <utility>

#include "game/computer.hpp"

namespace {

const std::string TITLE_PAUSE = "Pritisni ENTER ... ";
const std::string MENU_QUESTION = "Izaberi velicinu polja: ";
const std::string NAME_QUESTION = "Vase cijenjeno ime, molim: ";
const std::string MOVE_QUESTION = "Tvoj broj? ";
const std::string REPLAY_QUESTION = "Jos jednom (d/n) ? ";
const std::string TABLE_PAUSE = "Pritisni ENTER... ";
// These are copies of the strings above, so they must stay defined after them: within one source
// file, objects are initialised from top to bottom. The two ENTER pauses differ in one space,
// which is how the title's pause is told from the table's.
const std::string QUESTIONS[] = {TITLE_PAUSE,   MENU_QUESTION,   NAME_QUESTION,
                                 MOVE_QUESTION, REPLAY_QUESTION, TABLE_PAUSE};

// These patterns are matched against a whole line, so extra text makes a line fail; CELL is the
// exception, being searched for repeatedly within a list. A single \d limits rows, columns and
// cell values to one digit.
const std::regex YOUR_COLUMN(R"(Tvoj stupac (\d):)");
const std::regex COLUMN_EMPTY(R"(Tvoj stupac (\d) je prazan\.)");
const std::regex CELL(R"(redak (\d): (-?\d))");
const std::regex POINTS(R"(Bodovi: ti (-?\d+), PC (-?\d+)\.)");
const std::regex COMPUTER_PICK(R"(PC u retku (\d) bira (-?\d) iz stupca (\d)\.)");
const std::regex ROW_EMPTY(R"(Redak PC-a (\d) je prazan\.)");
const std::regex REFUSED(R"((-?\d) nije u tvom stupcu\.)");
const std::regex BOARD_COLUMN(R"(Stupac (\d)( \(tvoj\))?: (.*))");
const std::regex PLACE(R"(Tvoje mjesto: (\d+)\. u tablici (\d) x (\d)\.)");
const std::regex NOT_PLACED(R"(Nisi u tablici (\d) x (\d)\.)");
const std::regex TABLE(R"(Tablica (\d) x (\d):)");
const std::regex ENTRY(R"((\d+), (.*), (-?\d+))");
const std::regex MENU_ANSWER(R"([abcd] \d x \d,|i izlaz\.)");

// A spoken list may run over several lines; the full stop at the end of a line is what closes it.
bool ends_list(const std::string& line) { return !line.empty() && line.back() == '.'; }

// The numbers of the column as heard, top to bottom.
std::vector<int32_t> values_of(const std::vector<std::pair<int32_t, int32_t>>& cells) {
    std::vector<int32_t> values;
    for (const auto& [row, value] : cells) {
        values.push_back(value);
    }
    return values;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The two
// bytes C4 8D count as one, because 8D & C0 gives 80.
size_t characters(const std::string& line) {
    return static_cast<size_t>(
        std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

ReadingPlayer::ReadingPlayer(std::vector<GamePlan> plans) : plans_(std::move(plans)) {}

// The caller passes the output from its very start each time, since parsed_ is an offset into it.
// Returns the line to type, or nullopt while the program has not yet reached a question.
std::optional<std::string> ReadingPlayer::answer(const std::string& output) {
    if (typed_) {
        // The echo of what was typed, where the carrier echoes: the typed text and a line end.
        const std::string rest = output.substr(parsed_);
        // The line end of the echo depends on the terminal between the two sides, so each form is
        // tried. The echo has to be removed here, or hear() would take the typed text for a line
        // spoken by the program.
        for (const std::string& end : {std::string("\r\r\n"), std::string("\r\n"), std::string("\n")}) {
            const std::string echo = *typed_ + end;
            if (rest.compare(0, echo.size(), echo) == 0) {
                parsed_ += echo.size();
                typed_.reset();
                break;
            }
        }
        if (typed_) {
            const std::string echo = *typed_ + "\r\r\n";
            // The longest form serves as the pattern for an incomplete echo: after typing "12", a
            // rest of "12\r" is still a beginning of it, and so is an empty rest. Deciding too
            // early would leave the tail of the echo to be read as a line.
            if (echo.compare(0, rest.size(), rest) == 0) {
                return std::nullopt;  // part of the echo: more is due
            }
            typed_.reset();  // no echo: the next line follows the question at once
        }
    }
    for (;;) {
        const size_t end = output.find('\n', parsed_);
        if (end == std::string::npos) {
            break;
        }
        std::string line = output.substr(parsed_, end - parsed_);
        // Removes every trailing carriage return, so the line reads the same whether it ended in
        // LF, CR LF or CR CR LF.
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        parsed_ = end + 1;
        lines_.push_back(line);
        hear(line);
    }
    // A question has no line end, so it is what remains after the last newline. It must be equal
    // in full: half a question that has arrived so far matches nothing, and the next call tries
    // again.
    const std::string waiting = output.substr(parsed_);
    for (const std::string& question : QUESTIONS) {
        if (waiting == question) {
            std::string line = decide(question);
            lines_.push_back(question + line);
            // Steps past the question, so that the next call looks for the echo directly behind
            // it.
            parsed_ = output.size();
            typed_ = line;
            // A list still open when a question comes would otherwise swallow the lines after the
            // answer.
            pending_.clear();
            return line;
        }
    }
    return std::nullopt;
}

// Takes a finished list, its lines already joined by spaces, and tells its two kinds apart by the
// "Stupac" heading: a column of the board, or else the numbers of the player's turn.
void ReadingPlayer::hear_list(const std::string& list) {
    std::smatch m;
    const std::string trimmed = list.substr(list.find_first_not_of(' '));
    if (std::regex_match(trimmed, m, BOARD_COLUMN)) {
        const int32_t j = std::stoi(m[1]);
        std::stringstream items(m[3].str());
        std::string item;
        int32_t i = 0;
        // The position in the list is the row, so empty cells must be spoken too. "Stupac 2: 3,
        // prazno, -4, 1, 0, 5." gives column 2 the value 3 in row 1, an empty cell in row 2 and -4
        // in row 3; the last item loses its full stop first.
        while (std::getline(items, item, ',')) {
            item.erase(0, item.find_first_not_of(' '));
            if (!item.empty() && item.back() == '.') {
                item.pop_back();
            }
            ++i;
            // Only the board heard before the first pick is stored, because check_against_rules()
            // replays from the starting position; a board read out later must not overwrite it.
            // The two BOARD_MAX tests keep the write inside the board, while i goes on counting
            // for the length check below.
            if (i <= BOARD_MAX && j <= BOARD_MAX && moves_ <= 1) {
                cell(game().board, i, j) = item == "prazno" ? EMPTY_CELL : std::stoi(item);
            }
        }
        if (i != game().n) {
            puzzles_.push_back("a column of " + std::to_string(i) + " cells: " + list);
        }
        // Columns come in ascending order, so the last one completes the board.
        if (j == game().n && moves_ <= 1) {
            game().board_heard = true;
        }
        return;
    }
    // The numbers of the player's column.
    Heard& turn = game().steps.back();
    // "redak 3: -4" becomes the pair (3, -4). The last step is the turn whose heading opened this
    // list, as no other step can be added while the list is pending.
    for (std::sregex_iterator it(list.begin(), list.end(), CELL), none; it != none; ++it) {
        turn.cells.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
}

// Sorts one line by trying the known forms in order. The order matters: an open list and the rules
// text take their lines first, and the catch-all for remarks after a result stands last, just
// before the line is declared a puzzle.
void ReadingPlayer::hear(const std::string& line) {
    if (characters(line) > 40) {
        puzzles_.push_back("longer than 40: " + line);
    }
    std::smatch m;
    // While pending_ is not empty a list is open, and lines are collected without being
    // interpreted until one ends in a full stop.
    if (!pending_.empty()) {
        pending_ += " " + line;
        if (ends_list(line)) {
            const std::string list = pending_;
            pending_.clear();
            hear_list(list);
        }
        return;
    }
    if (line == "Dukalo i Ventir, igra za citac." || line == "? ponavlja pravila.") {
        return;
    }
    if (line == "Pravila igre:") {
        ++rules_heard_;
        in_rules_ = true;
        return;
    }
    if (in_rules_) {
        return;  // the rules go on until the pause
    }
    if (std::regex_match(line, MENU_ANSWER) || line == "Ime do 8 znakova ide u tablicu." ||
        line == "Ploca po stupcima:") {
        return;
    }
    if (line == "Upisi a, b, c, d, i ili ?.") {
        menu_refused_ = true;
        return;
    }
    if (std::regex_match(line, m, YOUR_COLUMN)) {
        Heard turn(Heard::TURN);
        turn.column = std::stoi(m[1]);
        game().steps.push_back(turn);
        // A single space is enough to mark the list as open; the numbers follow on the next lines.
        pending_ = " ";
        return;
    }
    if (std::regex_match(line, m, COLUMN_EMPTY)) {
        Heard turn(Heard::COLUMN_EMPTY);
        turn.column = std::stoi(m[1]);
        game().steps.push_back(turn);
        return;
    }
    if (std::regex_match(line, m, POINTS)) {
        // The same sentence serves two purposes: after the result it gives the final score,
        // otherwise the score at the step heard last, which check_against_rules() compares for
        // turns.
        if (in_result_) {
            game().player_points = std::stoi(m[1]);
            game().computer_points = std::stoi(m[2]);
        } else if (!game().steps.empty()) {
            game().steps.back().player_points = std::stoi(m[1]);
            game().steps.back().computer_points = std::stoi(m[2]);
        } else {
            puzzles_.push_back("points before a turn: " + line);
        }
        return;
    }
    if (std::regex_match(line, m, COMPUTER_PICK)) {
        Heard pick(Heard::COMPUTER_PICK);
        pick.row = std::stoi(m[1]);
        pick.value = std::stoi(m[2]);
        pick.column = std::stoi(m[3]);
        game().steps.push_back(pick);
        return;
    }
    if (std::regex_match(line, m, ROW_EMPTY)) {
        Heard empty(Heard::ROW_EMPTY);
        empty.row = std::stoi(m[1]);
        game().steps.push_back(empty);
        return;
    }
    if (std::regex_match(line, m, REFUSED)) {
        Heard refused(Heard::REFUSED);
        refused.value = std::stoi(m[1]);
        game().steps.push_back(refused);
        return;
    }
    if (line == "Nije broj: upisi broj, ?, t ili i.") {
        game().steps.emplace_back(Heard::NOT_A_NUMBER);
        return;
    }
    if (std::regex_match(line, m, BOARD_COLUMN)) {
        // A column that fits on one line is complete at once; a longer one waits in pending_ for
        // its remaining lines.
        if (ends_list(line)) {
            hear_list(line);
        } else {
            pending_ = line;
        }
        return;
    }
    const bool computer_won = line == "Pobijedio je PC.";
    if (computer_won || line == "Pobijedio si ti." || line == "Izjednaceno.") {
        // The result is coded 1 for the player, -1 for the computer and 0 for a draw, the same as
        // in check_against_rules().
        const int32_t winner = computer_won ? -1 : line == "Izjednaceno." ? 0 : 1;
        if (replay_asked_ > 0) {
            // Said again at the repeat key: the same result.
            game().result_repeated = winner == game().winner;
            // The remark is spoken again after the repeated result, so the first copy is dropped
            // to avoid holding it twice.
            game().remark.clear();
        }
        game().winner = winner;
        in_result_ = true;
        return;
    }
    if (std::regex_match(line, m, PLACE)) {
        game().place = std::stoi(m[1]);
        return;
    }
    if (std::regex_match(line, NOT_PLACED)) {
        return;
    }
    if (std::regex_match(line, m, TABLE)) {
        // Sizes 6 to 9 become indexes 0 to 3. Size 6 opens a new reading of all the tables, so the
        // earlier entries are cleared and a repeated reading replaces them instead of adding to
        // them.
        table_size_ = std::stoi(m[1]) - 6;
        if (table_size_ == 0) {
            ++tables_heard_;
            for (std::vector<HeardEntry>& size : game().table) {
                size.clear();
            }
        }
        return;
    }
    // ENTRY is loose enough to match other lines, so it counts just inside a table; decide() sets
    // table_size_ back to -1. The middle group is greedy, so a name may itself contain ", ".
    if (table_size_ >= 0 && std::regex_match(line, m, ENTRY)) {
        game().table[static_cast<size_t>(table_size_)].push_back({std::stoi(m[1]), m[2], std::stoi(m[3])});
        return;
    }
    if (line == "Tablica se ne moze citati.") {
        game().table_unreadable = true;
        return;
    }
    if (line == "Hvala na igri i dovidjenja !") {
        goodbye_ = true;
        return;
    }
    if (goodbye_ && line == "Special thanks to Lucija Horat !") {
        return;
    }
    if (in_result_) {
        game().remark.push_back(line);
        return;
    }
    puzzles_.push_back("not understood: " + line);
}

// Chooses the reply to a question. Besides playing, it tries the repeat key once at each kind of
// pause or question that offers it and gives the menu one wrong answer, using counters and flags
// so that the second time it goes on.
std::string ReadingPlayer::decide(const std::string& question) {
    // Any question ends the block spoken before it, so the rules, the result with its remarks and
    // the table are all closed here.
    in_rules_ = false;
    in_result_ = false;
    table_size_ = -1;
    if (question == TITLE_PAUSE) {
        if (!rules_asked_) {
            rules_asked_ = true;
            return "?";
        }
        return "";
    }
    if (question == MENU_QUESTION) {
        if (games_.empty() && !menu_refused_typed_) {
            menu_refused_typed_ = true;
            return "x";
        }
        // games_ holds one entry for each game begun, so its size is also the index of the next
        // plan; when it reaches the number of plans, the player leaves.
        if (games_.size() >= plans_.size()) {
            return "i";
        }
        const GamePlan& plan = plans_[games_.size()];
        HeardGame heard;
        // The menu letter gives the board's side: 'a' is 6, 'b' is 7, up to 'd' for 9.
        heard.n = plan.size - 'a' + 6;
        heard.name = plan.name;
        for (int32_t& v : heard.board.cells) {
            v = EMPTY_CELL;
        }
        games_.push_back(heard);
        // These counters belong to one game and start afresh with it. planned_refusals_ is left
        // alone, because refusals() counts over all games.
        moves_ = 0;
        keys_typed_ = 0;
        picks_ = 0;
        refused_done_ = false;
        replay_asked_ = 0;
        table_pauses_ = 0;
        return std::string(1, plan.size);
    }
    // The plan of the game in progress is the one at the last index; the test for no games keeps
    // the unsigned subtraction from wrapping around.
    const GamePlan& plan = plans_[games_.empty() ? 0 : games_.size() - 1];
    if (question == NAME_QUESTION) {
        if (games_.size() == 1 && !name_asked_) {
            name_asked_ = true;
            return "?";
        }
        return plan.name;
    }
    if (question == MOVE_QUESTION) {
        return move();
    }
    if (question == REPLAY_QUESTION) {
        if (replay_asked_++ == 0) {
            return "?";
        }
        return games_.size() < plans_.size() ? "d" : "n";
    }
    // The table's pause: the first time the table once more, to hear it the same again.
    if (table_pauses_++ == 0) {
        previous_table_ = game().table;
        return "?";
    }
    game().table_repeated = previous_table_ == game().table;
    return "";
}

// Answers one request for a number. The first answer asks for the board, then come the optional
// "?" and "x", and after that each call types a number taken from the latest turn heard.
std::string ReadingPlayer::move() {
    ++moves_;
    const GamePlan& plan = plans_[games_.size() - 1];
    // The first move: the board first, then the plan's keys.
    if (moves_ == 1) {
        return "t";
    }
    if (plan.use_keys && keys_typed_ < 2) {
        return keys_typed_++ == 0 ? "?" : "x";
    }
    const Heard* turn = nullptr;
    // Searches backwards, because a turn said again adds a further step and refusals or other
    // steps may lie after it.
    for (auto it = game().steps.rbegin(); it != game().steps.rend(); ++it) {
        if (it->kind == Heard::TURN) {
            turn = &*it;
            break;
        }
    }
    if (turn == nullptr || turn->cells.empty()) {
        puzzles_.push_back("asked for a move with no numbers heard");
        return "i";
    }
    // A number it heard in its column refused: the lines do not tell the game; it leaves.
    const Heard& last = game().steps.back();
    // A refusal is expected just when the player provoked it. After one provoked refusal both
    // counts are 1 and play goes on; a second one makes it 2 against 1, and the player leaves
    // rather than be refused without end.
    if (last.kind == Heard::REFUSED && planned_refusals_ != refusals()) {
        puzzles_.push_back("a number heard in the column was refused: " + std::to_string(last.value));
        return "i";
    }
    const std::vector<int32_t> numbers = values_of(turn->cells);
    Heard typed(Heard::TYPED);
    // Provokes the refusal once per game, after the first real pick. It types the highest number
    // from 9 down to -9 that the column lacks: for 9, 8 and 3 that is 7. picks_ stays as it is, so
    // the plan's next pick is not lost.
    if (plan.refuse_once && !refused_done_ && picks_ == 1) {
        refused_done_ = true;
        ++planned_refusals_;
        for (int32_t v = 9; v >= -9; --v) {
            if (std::find(numbers.begin(), numbers.end(), v) == numbers.end()) {
                typed.value = v;
                break;
            }
        }
    } else {
        // The remainder keeps whatever index the plan returns within the column: 7 with five
        // numbers left gives index 2.
        typed.value = numbers[plan.pick(picks_, numbers) % numbers.size()];
        ++picks_;
    }
    game().steps.push_back(typed);
    return std::to_string(typed.value);
}

int32_t ReadingPlayer::refusals() const {
    int32_t count = 0;
    for (const HeardGame& heard : games_) {
        count += static_cast<int32_t>(std::count_if(heard.steps.begin(), heard.steps.end(),
                                                    [](const Heard& h) { return h.kind == Heard::REFUSED; }));
    }
    return count;
}

// Comparing two heard tables, as decide() does for the repeated reading, relies on this for the
// single entries.
bool operator==(const HeardEntry& a, const HeardEntry& b) {
    return a.rank == b.rank && a.name == b.name && a.points == b.points;
}

// Replays the heard steps on a copy of the heard starting board, using the game's own functions,
// and notes each difference. The typed numbers drive the player's side; the computer's side is
// recomputed, so a wrong choice is reported and the replay continues with the move the rules give.
std::string check_against_rules(const HeardGame& game) {
    std::ostringstream faults;
    if (!game.board_heard) {
        return "the board was not heard\n";
    }
    Board board = game.board;
    const int32_t n = game.n;
    board.size = n;
    int32_t player_column = 1;
    int32_t computer_row = 1;
    int32_t player_points = 0;
    int32_t computer_points = 0;
    bool ended = false;
    const Heard* last_turn = nullptr;
    // True means that the next turn is a new one; starting with true makes the first turn be
    // checked against the board rather than against an earlier turn.
    bool picked_since_turn = true;
    int32_t typed = 0;
    bool refused_due = false;
    size_t k = 0;
    for (const Heard& step : game.steps) {
        ++k;
        const std::string at = "step " + std::to_string(k) + ": ";
        if (ended) {
            faults << at << "heard after the end\n";
            break;
        }
        switch (step.kind) {
        case Heard::TURN: {
            // With no accepted number since the last turn, this one can only be a repetition, so
            // it must equal the last one in column, numbers and points.
            if (!picked_since_turn && last_turn != nullptr) {
                // The repeat key: the same facts again.
                if (step.column != last_turn->column || step.cells != last_turn->cells ||
                    step.player_points != last_turn->player_points ||
                    step.computer_points != last_turn->computer_points) {
                    faults << at << "the turn said again differs\n";
                }
                break;
            }
            std::vector<std::pair<int32_t, int32_t>> cells;
            for (int32_t i = 1; i <= n; ++i) {
                if (cell(board, i, player_column) != EMPTY_CELL) {
                    cells.emplace_back(i, cell(board, i, player_column));
                }
            }
            if (step.column != player_column) {
                faults << at << "column " << step.column << ", the rules say " << player_column << "\n";
            }
            if (step.cells != cells) {
                faults << at << "the column's numbers differ from the rules' board\n";
            }
            if (step.player_points != player_points || step.computer_points != computer_points) {
                faults << at << "points " << step.player_points << "/" << step.computer_points << ", the rules say "
                       << player_points << "/" << computer_points << "\n";
            }
            last_turn = &step;
            picked_since_turn = false;
            break;
        }
        case Heard::COLUMN_EMPTY:
            if (step.column != player_column || !line_exhausted(board, Column{player_column})) {
                faults << at << "column " << step.column << " said empty\n";
            }
            ended = true;
            break;
        case Heard::TYPED: {
            typed = step.value;
            const int32_t row = find_in_column(board, Column{player_column}, typed);
            // Row 0 means that the column lacks the number: nothing is taken, the turn stays open,
            // and a refusal naming this number is now due.
            if (row == 0) {
                refused_due = true;
                break;
            }
            player_points += take_cell(board, row, player_column);
            // The players are tied to each other's choices: the row of the player's number is
            // where the computer must pick, and the column of the computer's pick is where the
            // player goes next.
            computer_row = row;
            picked_since_turn = true;
            break;
        }
        case Heard::REFUSED:
            if (!refused_due || step.value != typed) {
                faults << at << step.value << " refused, which the column holds or was not typed\n";
            }
            refused_due = false;
            break;
        case Heard::NOT_A_NUMBER:
            break;
        case Heard::COMPUTER_PICK: {
            // Has to come before choose_computer_move(), which is asked for a move only when the
            // row still holds a number.
            if (line_exhausted(board, Row{computer_row})) {
                faults << at << "a pick from an empty row\n";
                ended = true;
                break;
            }
            const ComputerMove move = choose_computer_move(board, computer_row, Points{player_points, computer_points});
            if (step.row != computer_row || step.value != move.value || step.column != move.column) {
                faults << at << "the computer took " << step.value << " in row " << step.row << " from column "
                       << step.column << ", its rules take " << move.value << " in row " << computer_row
                       << " from column " << move.column << "\n";
            }
            computer_points += take_cell(board, computer_row, move.column);
            // A finishing move ends the game at once, so no next column is set and any further
            // step is reported as heard after the end.
            if (move.finisher) {
                ended = true;
            } else {
                player_column = move.column;
            }
            break;
        }
        case Heard::ROW_EMPTY:
            if (step.row != computer_row || !line_exhausted(board, Row{computer_row})) {
                faults << at << "row " << step.row << " said empty\n";
            }
            ended = true;
            break;
        }
    }
    if (!ended) {
        faults << "the game did not end by the rules\n";
    }
    const int32_t winner = player_points > computer_points ? 1 : player_points < computer_points ? -1 : 0;
    if (game.winner != winner || game.player_points != player_points || game.computer_points != computer_points) {
        faults << "the end said " << game.winner << " with " << game.player_points << "/" << game.computer_points
               << ", the rules give " << winner << " with " << player_points << "/" << computer_points << "\n";
    }
    return faults.str();
}

// Compares the spoken table with the text of the table file, in which the four sizes stand side by
// side in fixed columns and each record holds one rank.
std::string check_table_against_file(const HeardTable& table, const std::string& file) {
    std::vector<std::string> records;
    std::stringstream in(file);
    std::string record;
    while (std::getline(in, record)) {
        if (!record.empty() && record.back() == '\r') {
            record.pop_back();
        }
        records.push_back(record);
    }
    // Rank 20 is read from records[23], so fewer than 24 records can't be indexed.
    if (records.size() < 24) {
        return "the file has " + std::to_string(records.size()) + " records\n";
    }
    std::ostringstream faults;
    for (size_t c = 0; c < 4; ++c) {
        // The loop below indexes 20 entries, so a table of another length is reported and skipped.
        if (table[c].size() != 20) {
            faults << "size " << c + 6 << ": " << table[c].size() << " entries heard\n";
            continue;
        }
        for (size_t k = 1; k <= 20; ++k) {
            const std::string& row = records[k + 3];
            // Each size takes 19 characters after the first one. For size 7, c is 1 and start is
            // 20, so the name is read from offsets 23 to 30 and the points from 32 to 35.
            const size_t start = 1 + c * 19;
            std::string name = row.substr(start + 3, 8);
            // Names are padded with blanks, which the spoken form lacks. A name of blanks alone
            // becomes empty: the first erase removes everything and the second then starts at 0.
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            // The rank is taken from the position of the record, not read from the file.
            const HeardEntry file_entry{static_cast<int32_t>(k), name, std::stoi(row.substr(start + 12, 4))};
            const HeardEntry& heard = table[c][k - 1];
            if (!(heard == file_entry)) {
                faults << "size " << c + 6 << ", rank " << k << ": heard " << heard.rank << ", " << heard.name << ", "
                       << heard.points << "; the file holds " << file_entry.name << ", " << file_entry.points << "\n";
            }
        }
    }
    return faults.str();
}

// Checks the raw bytes for a form that a reader can follow: no escape bytes, one kind of line end,
// and no line wider than cells characters. line_end is the expected ending including its "\n" and
// must not be empty.
std::string check_reader_form(const std::string& output, const std::string& line_end, size_t cells) {
    std::ostringstream faults;
    if (output.find('\x1b') != std::string::npos) {
        faults << "an escape byte at " << output.find('\x1b') << "\n";
    }
    size_t start = 0;
    for (;;) {
        const size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string text = line;
        if (end != std::string::npos) {
            // The split at "\n" has already removed the last byte of the ending, so what is left
            // to find at the end of the line is the part before it, "\r" for an expected "\r\n".
            const std::string tail = line_end.substr(0, line_end.size() - 1);
            if (text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
                faults << "a line end other than CR LF after: " << text << "\n";
            } else {
                text.erase(text.size() - tail.size());
            }
        }
        // The expected ending is gone by now, so a carriage return still here would move the
        // cursor back within the line.
        if (text.find('\r') != std::string::npos) {
            faults << "a carriage return inside: " << text << "\n";
        }
        if (characters(text) > cells) {
            faults << "wider than " << cells << ": " << text << "\n";
        }
        // The text after the last newline, such as a waiting question, has been checked for width
        // and carriage returns like the rest, but not for a line end.
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return faults.str();
}
