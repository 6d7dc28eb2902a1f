#include "game/computer.hpp"

namespace {

// Start values of the running searches; every reachable sum lies strictly inside.
constexpr int32_t LOWEST_SUM = -999;
constexpr int32_t HIGHEST_LEAD = 9999;

// One number of the computer's row: its value and its column.
struct Candidate {
    int32_t value;
    int32_t column;
};

// Candidates in increasing column order.
struct Candidates {
    Candidate items[BOARD_MAX];
    int32_t count;
};

// The player's greedy reply once the computer has taken (r, j): the largest number of
// column j outside row r, the first row on equal values. Row 0: the column has no
// other number, so the computer's pick ends the game.
struct Reply {
    int32_t row;
    int32_t value;
};

bool holds_number(const Board& board, int32_t i, int32_t j) { return cell(board, i, j) != EMPTY_CELL; }

// The first row from `from` on where the player could reply in column j once the computer
// has taken (r, j), or 0: every walk over the player's replies goes through here.
int32_t next_reply_row(const Board& board, Row r, Column j, int32_t from) {
    for (int32_t i = from; i <= board.size; ++i) {
        if (i != r.i && holds_number(board, i, j.j)) {
            return i;
        }
    }
    return 0;
}

Reply greedy_reply(const Board& board, Row r, Column j) {
    Reply reply{0, 0};
    for (int32_t i = next_reply_row(board, r, j, 1); i != 0; i = next_reply_row(board, r, j, i + 1)) {
        if (reply.row == 0 || cell(board, i, j.j) > reply.value) {
            reply = Reply{i, cell(board, i, j.j)};
        }
    }
    return reply;
}

void append(Candidates& list, const Candidate& candidate) {
    list.items[list.count] = candidate;
    ++list.count;
}

// No number puts the computer ahead: the default, a forcing move, then a look-ahead over the
// player's greedy reply and the computer's greedy answer.
Candidate choose_catch_up_move(const Candidates& catch_up, const Board& board, Row r, Points points,
                               ComputerStage& stage_out) {
    const int32_t computer_points = points.computer;
    const int32_t player_points = points.player;
    Reply replies[BOARD_MAX];
    for (int32_t k = 0; k < catch_up.count; ++k) {
        replies[k] = greedy_reply(board, r, Column{catch_up.items[k].column});
    }

    // Stage 1, the default: the largest sum among the candidates that leave the
    // player a reply; on equal sums the later one.
    int32_t best_sum = LOWEST_SUM;
    bool have_default = false;
    Candidate fallback = catch_up.items[0];
    Candidate default_choice = catch_up.items[0];
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        const int32_t sum = computer_points + c.value;
        if (sum >= best_sum && replies[k].row != 0) {
            best_sum = sum;
            default_choice = c;
            have_default = true;
        }
        // When every candidate is the last of its column, any pick ends the game
        // with the computer not ahead; the largest value loses least, and the
        // first column is kept on equal values.
        if (c.value > fallback.value) {
            fallback = c;
        }
    }
    if (!have_default) {
        // No candidate has a reply, so no forcing move and no record exists either.
        stage_out = ComputerStage::LAST_NUMBERS;
        return fallback;
    }

    // Stage 2, forcing move: whatever the player takes next, the player stays behind,
    // which holds when even the greedy reply does.
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        if (replies[k].row != 0 && player_points + replies[k].value < computer_points + c.value) {
            stage_out = ComputerStage::FORCING;
            return c;
        }
    }

    // Stage 3, look-ahead: the player's greedy reply, then the computer's greedy answer.
    // Stage 4 is folded in: the smallest lead left to the player, on equal leads the
    // later candidate; the default stands when no candidate gets a lead.
    int32_t smallest_player_lead = HIGHEST_LEAD;
    Candidate choice = default_choice;
    stage_out = ComputerStage::DEFAULT;
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        const Reply& reply = replies[k];
        if (reply.row == 0) {
            continue;
        }
        const int32_t player_sum = player_points + reply.value;
        const int32_t computer_sum = computer_points + c.value;
        // The reply empties column c.column in the reply's row; nothing else counts as taken.
        int32_t player_lead = HIGHEST_LEAD;
        bool answered = false;
        for (int32_t j = 1; j <= board.size; ++j) {
            if (j == c.column || !holds_number(board, reply.row, j)) {
                continue;
            }
            const int32_t after_answer = player_sum - (computer_sum + cell(board, reply.row, j));
            if (after_answer < player_lead) {
                player_lead = after_answer;
            }
            answered = true;
        }
        if (answered && player_lead <= smallest_player_lead) {
            smallest_player_lead = player_lead;
            choice = c;
            stage_out = ComputerStage::LOOK_AHEAD;
        }
    }
    return choice;
}

}  // namespace

ComputerMove choose_computer_move(const Board& board, int32_t r, Points points) {
    ComputerStage stage = ComputerStage::LEAD;
    return choose_computer_move(board, r, points, stage);
}

ComputerMove choose_computer_move(const Board& board, int32_t r, Points points, ComputerStage& stage_out) {
    // One pass over the row. A number that puts the computer ahead and leaves the player
    // nothing ends the game won: the first such column is taken at once. Otherwise the
    // largest number that puts the computer ahead, the first column on equal values.
    bool have_lead = false;
    Candidate lead{0, 0};
    Candidates catch_up{};
    for (int32_t j = 1; j <= board.size; ++j) {
        if (!holds_number(board, r, j)) {
            continue;
        }
        const Candidate c{cell(board, r, j), j};
        if (points.computer + c.value <= points.player) {
            append(catch_up, c);
        } else if (next_reply_row(board, Row{r}, Column{j}, 1) == 0) {
            stage_out = ComputerStage::FINISHER;
            return ComputerMove{j, c.value, true};
        } else if (!have_lead || c.value > lead.value) {
            lead = c;
            have_lead = true;
        }
    }
    stage_out = ComputerStage::LEAD;
    const Candidate chosen = have_lead ? lead : choose_catch_up_move(catch_up, board, Row{r}, points, stage_out);
    return ComputerMove{chosen.column, chosen.value, false};
}
