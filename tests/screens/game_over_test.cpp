// The game-over screen on rows 22 to 24 and the header rewritten with the winner's side blinking.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/random.hpp"
#include "game_screen.hpp"
#include "harness/rendered.hpp"
#include "harness/screen.hpp"
#include "io/terminal.hpp"
#include "io/testing.hpp"
#include "screens/board_screen.hpp"
#include "screens/game_over.hpp"

namespace {

// Every row the tests expect follows from this size: the bottom border is row 2N+3 = 15 and its
// text stops at column 4N-1 = 23, so the next free cell there is column 24.
constexpr int32_t N = 6;  // the bottom border on row 15, rows 16 to 25 free
const Field<8> NAME = field_of<8>("ANA");

enum class Outcome { COMPUTER_WINS, PLAYER_WINS, TIE };

// Headline and remark are drawn separately, so entries at the same index in the two tables are not
// pairs. The test indexes them with a one-based choice minus one.
const char* const COMPUTER_HEADLINES[] = {"POBJEDIO SAM !!!", "JA SAM POBJEDIO !!!", "POBJEDA JE MOJA !!!"};
const char* const COMPUTER_REMARKS[] = {"(Normalno, pametniji sam !)", "(Naravno, bolje igram !)",
                                        "(Ma nemas pojma !!!)"};
const char* const PLAYER_HEADLINES[] = {"IZGUBIO SAM !!!", "TVOJA POBJEDA  !?!", "POBJEDA JE TVOJA !!!"};
const char* const PLAYER_REMARKS[] = {"(Cista slucajnost !)", "(Imas srece !)", "(Svaka cast !!!)"};

// The final board as the game loop leaves it, then the game-over screen.
void draw_game_over(Screen& s, int32_t& end_seconds, int32_t computer_points, int32_t player_points) {
    const Board board = dealt_board(N, 23, {{2, 1}, {2, 5}});
    // The marks make untouched cells visible: an x that survives proves nothing was written there.
    cover_with_marks(s);
    // Both screens go through one render because the board ends on a record without a line
    // advance, and the first game-over record has to continue from that state.
    render_onto(s, [&] {
        // Points takes the player's score first, while this helper takes the computer's first, so
        // the two are swapped here and in the call below.
        draw_player_view(board, 1, Points{player_points, computer_points}, NAME);
        show_game_over(NAME, end_seconds, Points{player_points, computer_points});
    });
}

bool is_bright_red(const Cell& c) { return c.bold && c.fg == 1 && !c.blink && !c.reverse && c.bg == -1; }
bool is_yellow(const Cell& c) { return !c.bold && c.fg == 3 && !c.blink && !c.reverse && c.bg == -1; }

// A winner's layout from seed 0: the blinking side of the header, the first headline and
// remark, and the remark's width.
struct WinLayout {
    // Screen columns, both ends included. The name, colon and four-wide score fill 1 to 13, four
    // blanks follow, and "JA:" with its score fills 18 to 24.
    int blink_first;
    int blink_last;
    const char* headline;
    const char* remark;
    // Shorter remarks are padded to this width, and the padding is coloured too.
    size_t remark_width;
};
const WinLayout COMPUTER_WON = {18, 24, COMPUTER_HEADLINES[0], COMPUTER_REMARKS[0], 30};
const WinLayout PLAYER_WON = {1, 13, PLAYER_HEADLINES[0], PLAYER_REMARKS[0], 20};

struct OutcomeCase {
    int32_t computer_points;
    int32_t player_points;
    Outcome outcome;
};

TEST(GameOver, ThreeLayoutsFromEndSecondsZero) {
    // Scores are compared as signed values: -3 beats -5 although its magnitude is smaller, and
    // equal negatives tie just as zeros do.
    const OutcomeCase cases[] = {
        {20, 12, Outcome::COMPUTER_WINS},
        {5, -5, Outcome::COMPUTER_WINS},
        {-3, -5, Outcome::COMPUTER_WINS},
        {12, 20, Outcome::PLAYER_WINS},
        {-5, 5, Outcome::PLAYER_WINS},
        {-5, -3, Outcome::PLAYER_WINS},
        {7, 7, Outcome::TIE},
        {0, 0, Outcome::TIE},
        {-4, -4, Outcome::TIE},
    };
    for (const OutcomeCase& k : cases) {
        SCOPED_TRACE("computer " + std::to_string(k.computer_points) + ", player " + std::to_string(k.player_points));
        Screen s(25, 80);
        // Passed by reference and advanced by the screen, so each case starts again from zero to
        // get the same draws.
        int32_t end_seconds = 0;
        draw_game_over(s, end_seconds, k.computer_points, k.player_points);

        const std::string header = "ANA     :" + i4(k.player_points) + "    JA:" + i4(k.computer_points);
        EXPECT_EQ(s.text(1, 1, 24), header);
        EXPECT_EQ(s.text(1, 25, 15), std::string(15, ' ')) << "the board's blanks stay after the header";
        EXPECT_EQ(s.cell(1, 40).text, MARK);
        // The first record's control blank lands after the bottom border.
        EXPECT_EQ(s.cell(2 * N + 3, 4 * N).text, " ");
        EXPECT_EQ(s.row_text(21), std::string(80, 'x')) << "row 21 only parks the cursor";
        EXPECT_EQ(s.row_text(25), std::string(80, 'x'));
        EXPECT_EQ(s.text(24, 1, 2), " x");
        EXPECT_EQ(s.cursor_row(), 24);
        EXPECT_EQ(s.cursor_col(), 2);
        EXPECT_TRUE(terminal_state().wrote_since_read);
        EXPECT_FALSE(terminal_state().no_advance_pending);

        // Seed 0 gives the states 2933 and then 4126: the first headline and the first remark.
        if (k.outcome == Outcome::TIE) {
            // A tie uses one draw, stopping at 2933, where a win uses two and ends at 4126.
            EXPECT_EQ(end_seconds, 2933) << "a tie advances the seed once";
            // The header is not rewritten: the player view's reverse bar stays.
            expect_bar(s, 1, 1, 24, 1, 13);
            // The text is 16 characters long, so the x in column 17 shows that no padding follows
            // it, unlike a winner's headline.
            EXPECT_EQ(s.text(22, 1, 17), "IZJEDNACENO !!!!x");
            EXPECT_EQ(s.text(23, 1, 25), " " + std::string(23, '*') + "x");
            expect_bar(s, 22, 1, 16, 1, 16, is_bright_red);
            expect_bar(s, 23, 1, 24, 1, 24, is_yellow);
            EXPECT_EQ(s.cell(24, 1).fg, 7) << "the tie rule ends in white";
        } else {
            const WinLayout& win = k.outcome == Outcome::COMPUTER_WINS ? COMPUTER_WON : PLAYER_WON;
            EXPECT_EQ(end_seconds, 4126);
            expect_bar(s, 1, 1, 24, win.blink_first, win.blink_last, is_blinking_bar);
            // One column more than the padded headline is read, so a headline written too wide
            // would overwrite the x and fail.
            EXPECT_EQ(s.text(22, 1, 31), padded_to(win.headline, 30) + "x");
            EXPECT_EQ(s.text(23, 1, static_cast<int>(win.remark_width) + 1),
                      padded_to(win.remark, win.remark_width) + "x");
            expect_bar(s, 22, 1, 30, 1, 30, is_bright_red);
            expect_bar(s, 23, 1, static_cast<int>(win.remark_width), 1, static_cast<int>(win.remark_width), is_yellow);
            EXPECT_TRUE(is_plain(s.cell(24, 1)));
        }
    }
}

// Every second of the clock as end_seconds: the two random choices pick the headline and the remark.
TEST(GameOver, RandomChoicesPickHeadlineAndRemarkFromTheirTables) {
    std::set<int32_t> seen_k1;
    std::set<int32_t> seen_k2;
    for (int32_t seconds = 0; seconds < 60; ++seconds) {
        SCOPED_TRACE("end_seconds " + std::to_string(seconds));
        int32_t expected_seed = seconds;
        // The cast drops the fraction to leave a table position from 1. Both calls share the seed,
        // so their order matters: headline first, then remark, as on the screen.
        const int32_t k1 = static_cast<int32_t>(random_real(1, 3, expected_seed));
        const int32_t k2 = static_cast<int32_t>(random_real(1, 3, expected_seed));
        seen_k1.insert(k1);
        seen_k2.insert(k2);

        Screen computer_won(25, 80);
        int32_t seed = seconds;
        draw_game_over(computer_won, seed, 9, 3);
        EXPECT_EQ(seed, expected_seed);
        EXPECT_EQ(computer_won.text(22, 1, 30), padded_to(COMPUTER_HEADLINES[k1 - 1], 30));
        EXPECT_EQ(computer_won.text(23, 1, 30), padded_to(COMPUTER_REMARKS[k2 - 1], 30));

        Screen player_won(25, 80);
        // The first drawing has changed the seed, so it is set back to give the player's win the
        // same two choices.
        seed = seconds;
        draw_game_over(player_won, seed, 3, 9);
        EXPECT_EQ(seed, expected_seed);
        EXPECT_EQ(player_won.text(22, 1, 30), padded_to(PLAYER_HEADLINES[k1 - 1], 30));
        EXPECT_EQ(player_won.text(23, 1, 21), padded_to(PLAYER_REMARKS[k2 - 1], 20) + "x");
    }
    // Three distinct values in each set mean the sixty seconds reached every table entry; with
    // fewer, some text would have gone unchecked.
    EXPECT_EQ(seen_k1.size(), 3u);
    EXPECT_EQ(seen_k2.size(), 3u);
}

}  // namespace
