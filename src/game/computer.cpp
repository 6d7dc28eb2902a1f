#include "game/computer.hpp"

namespace {

// Start values of the running searches; every reachable sum lies strictly inside.
constexpr int32_t LOWEST_SUM = -999;
constexpr int32_t LOWEST_REPLY = -9999;
constexpr int32_t HIGHEST_LEAD = 9999;

bool holds_number(const Board& board, int32_t i, int32_t j)
{
    return cell(board, i, j) != EMPTY_CELL;
}

// Whether the player could pick in column j once the computer has taken (r, j); when
// (r, j) holds a number, false means that number is the last of its column.
bool has_reply(const Board& board, int32_t n, int32_t r, int32_t j)
{
    for (int32_t q = 1; q <= n; ++q) {
        if (q != r && holds_number(board, q, j)) {
            return true;
        }
    }
    return false;
}

void append(Candidates& list, int32_t value, int32_t column)
{
    list.items[list.count] = Candidate{value, column};
    ++list.count;
}

}  // namespace

ComputerMove choose_computer_move(const Board& board, const int32_t& n, const int32_t& r, const int32_t& computer_points, const int32_t& player_points)
{
    // A number that puts the computer ahead and leaves the player nothing ends the game won.
    for (int32_t j = 1; j <= n; ++j) {
        if (!holds_number(board, r, j)) {
            continue;
        }
        const int32_t v = cell(board, r, j);
        if (computer_points + v > player_points && !has_reply(board, n, r, j)) {
            return ComputerMove{j, v, true};
        }
    }

    Candidates lead{};
    Candidates catch_up{};
    for (int32_t j = 1; j <= n; ++j) {
        if (!holds_number(board, r, j)) {
            continue;
        }
        const int32_t v = cell(board, r, j);
        if (computer_points + v > player_points) {
            append(lead, v, j);
        } else {
            append(catch_up, v, j);
        }
    }

    const Candidate chosen = lead.count > 0
        ? choose_lead_move(lead, computer_points)
        : choose_catch_up_move(catch_up, board, n, r, computer_points, player_points);
    return ComputerMove{chosen.column, chosen.value, false};
}

Candidate choose_lead_move(const Candidates& lead, const int32_t& computer_points)
{
    int32_t best = LOWEST_SUM;
    Candidate choice = lead.items[0];
    for (int32_t k = 0; k < lead.count; ++k) {
        const int32_t s = computer_points + lead.items[k].value;
        if (s > best) {
            best = s;
            choice = lead.items[k];
        }
    }
    return choice;
}

Candidate choose_catch_up_move(const Candidates& catch_up, const Board& board, const int32_t& n, const int32_t& r, const int32_t& computer_points, const int32_t& player_points)
{
    // Stage 1, the default: the largest sum among the candidates that leave the
    // player a reply; on equal sums the later one.
    int32_t best = LOWEST_SUM;
    bool have_default = false;
    Candidate fallback = catch_up.items[0];
    Candidate default_choice = catch_up.items[0];
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        const int32_t s = computer_points + c.value;
        if (s >= best && has_reply(board, n, r, c.column)) {
            best = s;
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
        return fallback;
    }

    // Stage 2, forcing move: whatever the player takes next, the player stays behind.
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        const int32_t s = computer_points + c.value;
        bool replies = false;
        bool forcing = true;
        for (int32_t q = 1; q <= n; ++q) {
            if (q == r || !holds_number(board, q, c.column)) {
                continue;
            }
            replies = true;
            if (player_points + cell(board, q, c.column) >= s) {
                forcing = false;
            }
        }
        if (replies && forcing) {
            return c;
        }
    }

    // Stage 3, look-ahead: the player's greedy reply, then the computer's greedy answer.
    // Stage 4 is folded in: the smallest lead left to the player, on equal leads the
    // later candidate; the default stands when no candidate gets a lead.
    int32_t smallest = HIGHEST_LEAD;
    Candidate choice = default_choice;
    for (int32_t k = 0; k < catch_up.count; ++k) {
        const Candidate& c = catch_up.items[k];
        const int32_t s = computer_points + c.value;
        int32_t best_reply = LOWEST_REPLY;
        int32_t reply_row = 0;
        for (int32_t q = 1; q <= n; ++q) {
            if (q == r || !holds_number(board, q, c.column)) {
                continue;
            }
            const int32_t p = player_points + cell(board, q, c.column);
            if (p > best_reply) {
                best_reply = p;
                reply_row = q;
            }
        }
        if (reply_row == 0) {
            continue;
        }
        // The reply empties column c.column in reply_row; nothing else counts as taken.
        int32_t lead = HIGHEST_LEAD;
        bool answered = false;
        for (int32_t p = 1; p <= n; ++p) {
            if (p == c.column || !holds_number(board, reply_row, p)) {
                continue;
            }
            const int32_t d = best_reply - (s + cell(board, reply_row, p));
            if (d < lead) {
                lead = d;
            }
            answered = true;
        }
        if (answered && lead <= smallest) {
            smallest = lead;
            choice = c;
        }
    }
    return choice;
}
