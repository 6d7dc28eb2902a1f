// Whole runs of the game in a pseudo-terminal: the menu, the name, the turn loop,
// the end of a game, replay and exit, as a user types them.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "control/play.hpp"
#include "game/board.hpp"
#include "game/computer.hpp"
#include "harness/process.hpp"
#include "harness/rendered.hpp"
#include "harness/scripted_game.hpp"
#include "harness/texts.hpp"
#include "scores/score_files.hpp"
#include "screens/game_screen.hpp"

namespace {

const std::string SCORE_FILE = "d&v.rez";
// The game's clock runs ten times as fast, so an announcement lasts a tenth as long.
const std::string FAST_CLOCK = "@2026-12-23 10:00:00 x10";

bool score_file_in(const TempDir& dir) {
    struct stat st {};
    return stat((dir.path() + "/" + SCORE_FILE).c_str(), &st) == 0;
}

Options in_dir(const TempDir& dir, const std::string& faketime = "") {
    Options options;
    options.cwd = dir.path();
    options.faketime = faketime;
    return options;
}

// The size the board on screen has: its top border holds 2N glyphs.
int board_size_on_screen(const Screen& screen) {
    int glyphs = 0;
    for (int col = 1; col <= 40; ++col) {
        if (screen.cell(2, col).text == "\xe2\x95\x90") {
            ++glyphs;
        }
    }
    return glyphs / 2;
}

// Once the move prompt has been reached.
void quit_at_move_prompt(Play& play) {
    play.session().type("i");
    play.expect_exit_screen();
}

struct MenuCase {
    const char* line;
    int size;  // 0: asked again
};

TEST(GameRun, MenuTakesOnlyTheTenLetters) {
    const MenuCase cases[] = {{"a", 6},
                              {"A", 6},
                              {"a x", 6},
                              {"b", 7},
                              {"B", 7},
                              {"c", 8},
                              {"C", 8},
                              {"d", 9},
                              {"D", 9},
                              {"ab", 0},
                              {"x", 0},
                              {" a", 0},
                              {"", 0},
                              {"e", 0},
                              // An overlong form of a is no a.
                              {"\xc1\xa1", 0}};
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(std::string("menu line '") + c.line + "'");
        TempDir dir;
        Play play(in_dir(dir));
        play.answer(TITLE_PAUSE, "");
        play.answer(MENU_PROMPT, c.line);
        int size = c.size;
        if (size == 0) {
            // The prompt comes back with the menu lines as they were.
            ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
            EXPECT_TRUE(play.screen().contains("Izaberi velicinu polja:"));
            EXPECT_EQ(play.screen().text(20, 4, 3), ">>>");
            EXPECT_EQ(play.screen().text(20, 7, 8), "        ");
            play.session().type("c");
            size = 8;
        }
        play.answer(NAME_PROMPT, "Ana");
        ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
        EXPECT_EQ(board_size_on_screen(play.screen()), size) << play.screen().dump();
        quit_at_move_prompt(play);
    }
}

TEST(GameRun, IAtTheMenuLeavesWithoutAScoreTable) {
    for (const char* line : {"i", "I"}) {
        TempDir dir;
        Play play(in_dir(dir));
        play.answer(TITLE_PAUSE, "");
        play.answer(MENU_PROMPT, line);
        play.expect_exit_screen();
        EXPECT_FALSE(score_file_in(dir));
    }
}

TEST(GameRun, NameAsTypedOrTi) {
    struct NameCase {
        const char* line;
        const char* header;  // columns 1 to 8 of the header
    };
    const NameCase cases[] = {{"", "TI      "},
                              {"    ", "TI      "},
                              {"  Ana", "  Ana   "},
                              {"Aleksandrovic", "Aleksand"},
                              {"ivo", "ivo     "},
                              // Typed UTF-8 counts by characters; those code page 437 lacks become "?".
                              {"M\xc3\xbcller", "M\xc3\xbcller  "},
                              {"\xc5\xa0\xc4\x87"
                               "epanovi\xc4\x87",
                               "??epanov"}};
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string("name line '") + c.line + "'");
        TempDir dir;
        Play play(in_dir(dir));
        play.start_game("a", c.line);
        ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
        EXPECT_EQ(play.screen().text(1, 1, 9), std::string(c.header) + ":");
        quit_at_move_prompt(play);
        EXPECT_FALSE(score_file_in(dir));
    }
}

// The board of the screen, rows 1 to n, as the deal would have made it.
Board board_on_screen(const Play& play, int n) {
    Board board{};
    for (int32_t& c : board.cells) c = EMPTY_CELL;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            cell(board, i, j) = play.cell_value(i, j);
        }
    }
    return board;
}

// The seconds whose deal gives this board, or -1.
int deal_seconds(const Board& board, int32_t n) {
    for (int32_t s = 0; s < 60; ++s) {
        const Board dealt = dealt_board(n, s);
        if (std::equal(std::begin(dealt.cells), std::end(dealt.cells), std::begin(board.cells))) {
            return s;
        }
    }
    return -1;
}

TEST(GameRun, SameSecondsDealTheSameBoard) {
    // A stopped clock: the deal reads 10:00:07 in one run and 15:42:07 in the other.
    std::vector<std::string> boards;
    for (const char* clock : {"2026-12-23 10:00:07", "2026-12-24 15:42:07"}) {
        TempDir dir;
        Play play(in_dir(dir, clock));
        play.start_game("b", "Ana");
        ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
        std::string rows;
        for (int row = 2; row <= 17; ++row) rows += play.screen().row_text(row) + "\n";
        boards.push_back(rows);
        EXPECT_EQ(deal_seconds(board_on_screen(play, 7), 7), 7) << play.screen().dump();
        quit_at_move_prompt(play);
    }
    EXPECT_EQ(boards[0], boards[1]);
}

// Types a line at the move prompt that the rules refuse: the entry area is wiped and
// the prompt comes back, the board as it was.
void expect_refused(Play& play, const std::string& line) {
    SCOPED_TRACE("move line '" + line + "'");
    std::string board;
    for (int row = 1; row <= 21; ++row) board += play.screen().row_text(row);
    play.session().type(line);
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    EXPECT_EQ(play.screen().text(22, 3, 6), ">     ");
    std::string after;
    for (int row = 1; row <= 21; ++row) after += play.screen().row_text(row);
    EXPECT_EQ(after, board);
}

// One whole game to the exit screen; the first number of the column at every turn.
TEST(GameRun, WholeGameFromMenuToExitScreen) {
    TempDir dir;
    Play play(in_dir(dir, FAST_CLOCK));
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    EXPECT_EQ(play.active_column(6), 1);
    // A number the column lacks but another column holds, a lone minus, a plus sign.
    const std::vector<int> column = play.column_numbers(6, 1);
    int elsewhere = 99;
    for (int v = -9; v <= 9 && elsewhere == 99; ++v) {
        bool in_column = false;
        for (int x : column) in_column = in_column || x == v;
        bool on_board = false;
        for (int j = 2; j <= 6; ++j) {
            for (int x : play.column_numbers(6, j)) on_board = on_board || x == v;
        }
        if (!in_column && on_board) elsewhere = v;
    }
    ASSERT_NE(elsewhere, 99);
    expect_refused(play, std::to_string(elsewhere));
    expect_refused(play, "-");
    expect_refused(play, "+3");
    expect_refused(play, " 5");
    expect_refused(play, "");
    // An overlong form of i is no i: the game goes on.
    expect_refused(play, "\xc1\xa9");

    // The first pick, the computer's answer, then its own pick is refused in the new column.
    play.session().type(std::to_string(column[0]));
    ASSERT_TRUE(play.session().wait_for_text("Biram:")) << play.screen().dump();
    const int taken = std::stoi(play.screen().text(22, 22, 3));
    ASSERT_TRUE(play.reach(MOVE_PROMPT, 20000)) << play.screen().dump();
    EXPECT_EQ(play.screen().text(22, 16, 9), "         ");
    expect_refused(play, std::to_string(taken));

    play.play_to_end(6, first_number);
    const Screen& screen = play.screen();
    const std::string headline = screen.text(22, 1, 30);
    const bool known = headline.find("SAM") != std::string::npos || headline.find("TVOJ") != std::string::npos ||
                       headline.find("POBJEDA JE") != std::string::npos ||
                       headline.find("IZJEDNACENO !!!!") != std::string::npos;
    EXPECT_TRUE(known) << screen.dump();
    EXPECT_EQ(screen.text(24, 20, 18), "Jos jednom (d/n) ?");
    play.answer_replay("n");
    EXPECT_TRUE(screen.contains("6 x 6")) << screen.dump();
    play.session().type("");
    play.expect_exit_screen();
    EXPECT_TRUE(score_file_in(dir));
}

// Each announcement names the number the computer took: rendered from the output up to
// "Biram:" and its value, the board still holds it; at the next move prompt exactly that
// cell has gone, in the column now highlighted.
TEST(GameRun, TheAnnouncedNumberIsTheOneTaken) {
    const std::string announcement = "\x1b[22;16HBiram:";
    for (const PickPolicy& policy : {PickPolicy(first_number), PickPolicy(spread)}) {
        TempDir dir;
        Play play(in_dir(dir, FAST_CLOCK));
        play.start_game("a", "Ana");
        play.play_to_end(6, policy);
        const std::string& out = play.session().output();
        int checked = 0;
        for (size_t at = out.find(announcement); at != std::string::npos; at = out.find(announcement, at + 1)) {
            const size_t next_prompt = out.find(MOVE_PROMPT, at);
            if (next_prompt == std::string::npos) {
                break;  // the finisher: the game-over screen follows
            }
            const size_t value_end = at + announcement.size() + 3;
            const int shown = std::stoi(out.substr(at + announcement.size(), 3));
            Screen before(25, 80);
            before.feed(out.substr(0, value_end));
            Screen after(25, 80);
            after.feed(out.substr(0, next_prompt + MOVE_PROMPT.size()));
            std::vector<std::pair<int, int>> gone;
            const auto value = [](const Screen& screen, int i, int j) {
                const std::string text = screen.text(2 * i + 1, 4 * j - 3, 2);
                return text == "  " ? 99 : std::stoi(text);
            };
            for (int i = 1; i <= 6; ++i) {
                for (int j = 1; j <= 6; ++j) {
                    if (value(before, i, j) != value(after, i, j)) {
                        gone.emplace_back(i, j);
                    }
                }
            }
            ASSERT_EQ(gone.size(), 1u) << before.dump() << after.dump();
            EXPECT_EQ(value(before, gone[0].first, gone[0].second), shown) << before.dump();
            EXPECT_EQ(value(after, gone[0].first, gone[0].second), 99) << after.dump();
            EXPECT_EQ(after.cell(3, 4 * gone[0].second - 3).bg, 6) << "the taken cell's column is highlighted\n"
                                                                   << after.dump();
            ++checked;
        }
        EXPECT_GT(checked, 2);
    }
}

TEST(GameRun, ReplayAnswers) {
    struct ReplayCase {
        const char* line;
        bool again;
    };
    const ReplayCase cases[] = {{"d", true}, {"D", true}, {"da", true}, {"n", false}, {"x", false}, {"", false}};
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(std::string("replay line '") + c.line + "'");
        TempDir dir;
        Play play(in_dir(dir, FAST_CLOCK));
        play.start_game("a", "Ana");
        play.play_to_end(6, spread);
        ASSERT_EQ(play.screen().text(24, 20, 18), REPLAY_PROMPT) << play.screen().dump();
        play.answer_replay(c.line);
        play.session().type("");
        if (c.again) {
            ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
            play.session().type("");
            play.answer(MENU_PROMPT, "i");
        }
        play.expect_exit_screen();
    }
}

// A command at the title's pause that changes the keyboard's modes (echo off) does not
// change the game's: the menu's answer is shown as it is typed.
TEST(GameRun, ACommandThatChangesTheKeyboardLeavesTheGamesModes) {
    TempDir dir;
    Options options = in_dir(dir);
    options.env = {{"COMSPEC", "/bin/sh"}};
    Play play(options);
    play.answer(TITLE_PAUSE, "stty -echo; touch ran");
    ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
    ASSERT_EQ(access((dir.path() + "/ran").c_str(), F_OK), 0) << "the command ran";
    const size_t menu = play.session().output().size();
    play.session().type("a");
    ASSERT_TRUE(play.reach(NAME_PROMPT)) << play.screen().dump();
    EXPECT_EQ(printable(play.session().output().substr(menu, 3)), printable("a\r\n"));
    play.session().type("Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    quit_at_move_prompt(play);
}

TEST(GameRun, IAtTheMovePromptLeavesAtOnce) {
    for (const char* line : {"i", "I", "ivo"}) {
        TempDir dir;
        Play play(in_dir(dir));
        play.start_game("a", "Ana");
        play.answer(MOVE_PROMPT, line);
        play.expect_exit_screen();
        EXPECT_EQ(play.session().output().find("Jos jednom"), std::string::npos);
        EXPECT_FALSE(score_file_in(dir));
    }
}

enum class Goal { COMPUTER_FINISHER, PLAYER_WINS, PLAYER_OUT };

struct Steered {
    std::vector<size_t> picks;  // indices into the column's numbers, top to bottom; empty: none found
    int32_t player_points;
};

// Picks of the player that lead the game dealt from seconds to the goal, found by
// playing the real rules with random picks.
Steered steer(int32_t seconds, int32_t n, Goal goal) {
    std::mt19937 rng(12345);
    for (int attempt = 0; attempt < 20000; ++attempt) {
        ScriptedGame game = start_scripted_game(n, seconds);
        std::vector<size_t> picks;
        const Ending ending = play_scripted_game(game, [&](int32_t, const std::vector<int32_t>& numbers) {
            picks.push_back(rng() % numbers.size());
            return picks.back();
        });
        if ((goal == Goal::COMPUTER_FINISHER && ending == Ending::FINISHER) ||
            (goal == Goal::PLAYER_WINS && game.player_points > game.computer_points) ||
            (goal == Goal::PLAYER_OUT && ending == Ending::PLAYER_OUT)) {
            return {picks, game.player_points};
        }
    }
    return {{}, 0};
}

// The policy that replays the picks found.
PickPolicy replay(const std::vector<size_t>& picks) {
    return [&picks](int32_t k, const std::vector<int32_t>&) { return picks[static_cast<size_t>(k)]; };
}

// A 6 x 6 game at its first move prompt whose deal can be steered to the goal. A few
// deals cannot (no random line of play lets the player win them), so a run dealt one
// leaves and a new run is dealt at later seconds.
std::unique_ptr<Play> steered_game(const TempDir& dir, Goal goal, Steered& steered, const std::string& name = "Ana") {
    for (int run = 0; run < 4; ++run) {
        // The faked clock of each run starts 10 seconds later.
        const std::string clock = "@2026-12-23 10:00:" + std::to_string(10 + 10 * run) + " x10";
        auto play = std::make_unique<Play>(in_dir(dir, clock));
        play->start_game("a", name);
        if (!play->reach(MOVE_PROMPT)) {
            ADD_FAILURE() << play->screen().dump();
            return nullptr;
        }
        const int32_t seconds = deal_seconds(board_on_screen(*play, 6), 6);
        EXPECT_GE(seconds, 0) << play->screen().dump();
        steered = steer(seconds, 6, goal);
        if (!steered.picks.empty()) {
            return play;
        }
        quit_at_move_prompt(*play);
    }
    return nullptr;
}

TEST(GameRun, WonGameEntersTheScoreTable) {
    TempDir dir;
    Steered won;
    const std::unique_ptr<Play> game = steered_game(dir, Goal::PLAYER_WINS, won);
    ASSERT_TRUE(game) << "no game that the player can win was dealt";
    Play& play = *game;
    play.play_to_end(6, replay(won.picks));
    EXPECT_TRUE(play.screen().cell(1, 1).blink) << play.screen().dump();  // the player's side
    EXPECT_EQ(play.screen().text(1, 10, 4), i4(won.player_points));
    play.answer_replay("n");
    // Rank 1 of the 6 x 6 column, above the default entries.
    EXPECT_EQ(play.screen().text(5, 1, 19), "  1.Ana      " + i4(won.player_points) + " \xe2\x94\x82")
        << play.screen().dump();
    EXPECT_EQ(play.screen().text(6, 1, 17), "  2.    T&K  -999");
    play.session().type("");
    play.expect_exit_screen();
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + "/" + SCORE_FILE).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1851);  // the rewritten form of the file
}

// The house glyph is a character of the PC's like any letter: typed on a UTF-8 terminal
// (U+2302), it is the byte 0x7F in the table and the glyph on every screen. The key that
// sends DEL itself is the terminal's erase key, and erases.
TEST(GameRun, HouseGlyphInANameIsKept) {
    TempDir dir;
    Steered won;
    const std::unique_ptr<Play> game = steered_game(dir, Goal::PLAYER_WINS, won, "\xe2\x8c\x82Ivx\x7fo");
    ASSERT_TRUE(game) << "no game that the player can win was dealt";
    Play& play = *game;
    EXPECT_EQ(play.screen().text(1, 1, 9), "\xe2\x8c\x82Ivo    :") << play.screen().dump();
    play.play_to_end(6, replay(won.picks));
    play.answer_replay("n");
    EXPECT_EQ(play.screen().text(5, 1, 17), "  1.\xe2\x8c\x82Ivo     " + i4(won.player_points)) << play.screen().dump();
    play.session().type("");
    play.expect_exit_screen();
    const std::string table = file_bytes(dir.path() + "/" + SCORE_FILE);
    EXPECT_EQ(table.size(), 1851U);
    EXPECT_NE(table.find("  1.\x7fIvo     " + i4(won.player_points) + " \xb3"), std::string::npos);
}

// The player's column empty at the player's turn ends the game there: the board with
// that column, the result, the replay question and the table follow.
TEST(GameRun, EmptyColumnAtThePlayersTurnEndsTheGame) {
    TempDir dir;
    Steered steered;
    const std::unique_ptr<Play> game = steered_game(dir, Goal::PLAYER_OUT, steered);
    ASSERT_TRUE(game) << "no game that empties the player's column was dealt";
    Play& play = *game;
    const int played = play.play_to_end(6, replay(steered.picks));
    EXPECT_EQ(played, static_cast<int>(steered.picks.size()));
    // The game-over screen shows the points of both sides in its header.
    EXPECT_EQ(play.screen().text(1, 10, 4), i4(steered.player_points)) << play.screen().dump();
    const bool won = play.screen().cell(1, 1).blink;
    EXPECT_NE(won, play.screen().cell(1, 18).blink) << play.screen().dump();
    EXPECT_TRUE(play.screen().contains("Jos jednom (d/n) ?")) << play.screen().dump();
    play.answer_replay("n");
    EXPECT_EQ(play.screen().text(1, 19, 9), "D U K A L") << play.screen().dump();
    play.session().type("");
    play.expect_exit_screen();
    EXPECT_EQ(file_bytes(dir.path() + "/" + SCORE_FILE).size(), won ? 1851U : 1829U);
}

TEST(GameRun, WinningFinisherShowsItsColumnThenTheResult) {
    TempDir dir;
    Steered steered;
    const std::unique_ptr<Play> game = steered_game(dir, Goal::COMPUTER_FINISHER, steered);
    ASSERT_TRUE(game) << "no game with a finisher was dealt";
    Play& play = *game;
    const size_t before = play.session().output().size();
    const int played = play.play_to_end(6, replay(steered.picks));
    EXPECT_EQ(played, static_cast<int>(steered.picks.size()));
    // After the last announcement is wiped: the list record of the row and the column,
    // then the player view from the top left, then the result.
    const std::string output = play.session().output().substr(before);
    const std::string wipe = "\x1b[0;37m\x1b[22;16H         ";
    const size_t last_wipe = output.rfind(wipe);
    ASSERT_NE(last_wipe, std::string::npos);
    const std::string tail = output.substr(last_wipe + wipe.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tail, m, std::regex("^\r+\n {10}([1-6]) {11}([1-6])\r+\n\x1b\\[0;0H")))
        << printable(tail.substr(0, 80));
    const int column = std::stoi(m[2]);
    EXPECT_EQ(play.active_column(6), column) << play.screen().dump();
    EXPECT_TRUE(play.screen().cell(1, 18).blink) << play.screen().dump();  // the computer won
    play.answer_replay("n");
    play.session().type("");
    play.expect_exit_screen();
}

// A name typed with the glyphs of the bytes that end a record (the inverse circle for LF,
// the note for CR), mark a file's end (the right arrow) or start an escape sequence (the
// left arrow) keeps a table that the next game reads, updates and shows whole.
TEST(GameRun, NameOfControlGlyphsKeepsTheTableWhole) {
    TempDir dir;
    const std::string typed = "X\xe2\x97\x99\xe2\x99\xaa\xe2\x86\x92\xe2\x86\x90[2J";  // X◙♪→←[2J
    const std::string stored = "X????[2J";
    int32_t first_points = 0;
    for (const std::string& name : {typed, std::string("Ivo")}) {
        SCOPED_TRACE(name);
        Steered won;
        std::unique_ptr<Play> game;
        for (int run = 0; run < 4 && !game; ++run) {
            const std::string clock = "@2026-12-23 10:00:" + std::to_string(10 + 10 * run) + " x10";
            auto play = std::make_unique<Play>(in_dir(dir, clock));
            play->start_game("a", name);
            ASSERT_TRUE(play->reach(MOVE_PROMPT)) << play->screen().dump();
            won = steer(deal_seconds(board_on_screen(*play, 6), 6), 6, Goal::PLAYER_WINS);
            if (won.picks.empty()) {
                quit_at_move_prompt(*play);
            } else {
                game = std::move(play);
            }
        }
        ASSERT_TRUE(game) << "no game that the player can win was dealt";
        Play& play = *game;
        if (name == typed) {
            // The board's header shows the stand-ins, and nothing of the name drove the terminal.
            EXPECT_EQ(play.screen().text(1, 1, 9), stored + ":") << play.screen().dump();
            first_points = won.player_points;
        }
        play.play_to_end(6, replay(won.picks));
        play.answer_replay("n");
        // The whole table on screen: the title on row 1, the closing rule on row 25.
        EXPECT_EQ(play.screen().text(1, 19, 9), "D U K A L") << play.screen().dump();
        EXPECT_EQ(play.screen().text(24, 1, 17), " 20.    T&K  -999") << play.screen().dump();
        // Equal points keep the earlier entry ahead.
        const bool second_ahead = name != typed && won.player_points > first_points;
        const std::string first_row = "  1." + stored + " " + i4(first_points);
        EXPECT_EQ(play.screen().text(second_ahead ? 6 : 5, 1, 17),
                  (second_ahead ? "  2." : "  1.") + first_row.substr(4))
            << play.screen().dump();
        play.session().type("");
        play.expect_exit_screen();
        const std::string table = file_bytes(dir.path() + "/" + SCORE_FILE);
        EXPECT_EQ(table.size(), 1851U);
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 25);
        EXPECT_EQ(std::count(table.begin(), table.end(), '\r'), 25);
        EXPECT_EQ(table.find('\x1a'), std::string::npos);
        EXPECT_EQ(table.find('\x1b'), std::string::npos);
        EXPECT_NE(table.find(stored), std::string::npos);
    }
}

struct SignalCase {
    const char* name;
    int sig;
    const char* typed;  // typed instead of sent, when not empty
};

// In a terminal taller than 25 rows the game keeps to the top 25 through a scroll
// region, which every way out must give back.
TEST(GameRun, SignalsLeaveTheTerminalInNormalAttributes) {
    const SignalCase cases[] = {{"typed ^C", SIGINT, "\x03"},
                                {"typed ^\\", SIGQUIT, "\x1c"},
                                {"SIGQUIT", SIGQUIT, ""},
                                {"SIGTERM", SIGTERM, ""},
                                {"SIGHUP", SIGHUP, ""}};
    for (const int rows : {25, 30}) {
        for (const SignalCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(rows) + " rows");
            TempDir dir;
            Options options = in_dir(dir);
            options.rows = rows;
            Play play(options);
            play.start_game("a", "Ana");
            ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
            if (*c.typed != '\0') {
                play.session().send(c.typed);
            } else {
                play.session().signal(c.sig);
            }
            EXPECT_EQ(play.session().wait_exit(), 128 + c.sig);
            const std::string& out = play.session().output();
            EXPECT_EQ(out.find("\x1b[1;25r") != std::string::npos, rows > 25);
            const std::string tail = out.substr(out.rfind(MOVE_PROMPT) + MOVE_PROMPT.size());
            const char* const restored = rows > 25 ? R"(\x1b\[0m\x1b7\x1b\[r\x1b8\r+\n$)" : R"(\x1b\[0m\r+\n$)";
            EXPECT_TRUE(std::regex_search(tail, std::regex(restored))) << printable(tail);
        }
    }
}

// The longest way out: a window taller than 25 rows (its scroll region), line wrap
// turned off by a name in the table, and the 40-column menu at double width after a
// replay. Every way out gives the whole text back, its last sequence complete: the
// shell's next bytes show at the start of a fresh single-width line in normal colours,
// and a long line wraps.
TEST(GameRun, TheLongestWayOutLeavesTheTerminalWhole) {
    // The terminal's output processing makes the line end's CR LF a CR CR LF.
    const std::string way_out = longest_way_out() + "\r\r\n";
    score_files::Table table = score_files::default_table();
    table.columns[0][0] = score_files::Entry{"\x1b[=7l   ", 50};
    const SignalCase cases[] = {{"typed ^C", SIGINT, "\x03"}, {"typed ^\\", SIGQUIT, "\x1c"}, {"SIGHUP", SIGHUP, ""}};
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        put_file(dir.path() + "/" + SCORE_FILE, score_files::rewritten_file(table));
        Options options = in_dir(dir, FAST_CLOCK);
        options.rows = 30;
        options.env = {{"DUKALO_40COL", "1"}};
        Play play(options);
        play.start_game("a", "Ana");
        play.play_to_end(6, spread);
        play.answer_replay("d");
        play.session().type("");
        play.answer(TITLE_PAUSE, "");
        ASSERT_TRUE(play.reach(MENU_PROMPT)) << play.screen().dump();
        ASSERT_TRUE(play.screen().double_width(20)) << play.screen().dump();
        if (*c.typed != '\0') {
            play.session().send(c.typed);
        } else {
            play.session().signal(c.sig);
        }
        EXPECT_EQ(play.session().wait_exit(), 128 + c.sig);
        const std::string& out = play.session().output();
        const std::string tail = out.substr(out.rfind(MENU_PROMPT) + MENU_PROMPT.size());
        // A typed control key is echoed by the terminal (as ^C) before the program gets it.
        const std::string echoed = *c.typed != '\0' ? std::string{'^', static_cast<char>(*c.typed + 64)} : "";
        EXPECT_EQ(printable(tail), printable(echoed + way_out));

        Screen after(30, 80);
        after.feed(out);
        const int row = after.cursor_row();
        EXPECT_EQ(after.cursor_col(), 1);
        EXPECT_GT(row, 20);
        after.feed("abc" + std::string(100, 'y'));
        EXPECT_EQ(after.text(row, 1, 4), "abcy") << after.dump();
        const Cell shown = after.cell(row, 1);
        EXPECT_FALSE(shown.reverse || shown.blink || shown.conceal || shown.bold) << after.dump();
        EXPECT_EQ(shown.fg, -1);
        EXPECT_EQ(shown.bg, -1);
        for (int below = row; below <= 25; ++below) {
            EXPECT_FALSE(after.double_width(below)) << "row " << below << "\n" << after.dump();
        }
        EXPECT_EQ(after.text(row + 1, 1, 20), std::string(20, 'y')) << after.dump();
    }
}

// What was typed on the line before an interrupt goes with the game: the shell that
// reads the next line gets only what is typed after it.
TEST(GameRun, TextTypedBeforeAnInterruptIsNotLeftForTheShell) {
    const SignalCase cases[] = {{"typed ^C", SIGINT, "\x03"}, {"typed ^\\", SIGQUIT, "\x1c"}};
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Options options = in_dir(dir);
        // The shell lives on through the interrupt, as an interactive one would.
        options.args = {"-c", std::string("trap : INT QUIT; '") + DUKALO_BINARY + "'; read x; echo \"[$x]\""};
        Play play(options, "/bin/sh");
        play.start_game("a", "Ana");
        ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
        play.session().send("abc");
        ASSERT_TRUE(play.reach("abc")) << play.screen().dump();
        const std::size_t interrupted_at = play.session().output().size();
        play.session().send(c.typed);
        // The way out ends the game's output; the shell reads next (and may say "Quit"
        // before the test looks, so the way out is looked for, not as the output's end).
        ASSERT_TRUE(play.session().wait_for(
            [&](const Screen&) {
                return play.session().output().find("\x1b[0m\r\r\n", interrupted_at) != std::string::npos;
            },
            10000))
            << printable(play.session().output());
        play.session().type("");
        ASSERT_TRUE(play.session().wait_for_text("[")) << play.screen().dump();
        EXPECT_EQ(play.session().wait_exit(), 0);
        const std::string& out = play.session().output();
        // The shell's own line on a quit ("Quit") may come before its echo.
        const std::string shell_said = out.substr(out.rfind("\x1b[0m\r\r\n"));
        EXPECT_EQ(shell_said.substr(shell_said.size() - 6), "\r\n[]\r\n") << printable(shell_said);
    }
}

TEST(GameRun, TableThatTurnsLineWrapOffLeavesItOn) {
    // A name in the table holding ESC[=7l turns wrap off for whoever views the table;
    // every way out turns it on again.
    score_files::Table table = score_files::default_table();
    table.columns[0][0] = score_files::Entry{"\x1b[=7l   ", 50};
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "ended by SIGTERM at the table" : "ended at the exit screen");
        TempDir dir;
        put_file(dir.path() + "/" + SCORE_FILE, score_files::rewritten_file(table));
        Play play(in_dir(dir, FAST_CLOCK));
        play.start_game("a", "Ana");
        play.play_to_end(6, spread);
        play.session().type("n");
        ASSERT_TRUE(play.reach(SCORES_PAUSE)) << play.screen().dump();
        if (interrupted) {
            play.session().signal(SIGTERM);
            EXPECT_EQ(play.session().wait_exit(), 128 + SIGTERM);
        } else {
            play.session().type("");
            ASSERT_TRUE(play.session().wait_for_text("Hvala na igri i dovidjenja !")) << play.screen().dump();
            EXPECT_EQ(play.session().wait_exit(), 0);
        }
        EXPECT_TRUE(wraps_after(play.session().output())) << Screen(25, 80, play.session().output()).dump();
    }
}

// The console gone with SIGPIPE ignored: output into a pipe that nobody reads.
TEST(GameRun, ConsoleThatRefusesOutputEndsTheGame) {
    TempDir dir;
    int input[2];
    int output[2];
    int errors[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(errors), 0);
    close(output[0]);
    // The title's Enter and i at the menu: a game that reached its screens would end with 0.
    ASSERT_EQ(write(input[1], "\ni\n", 3), 3);
    close(input[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(errors[1], 2);
        close(input[0]);
        close(output[1]);
        close(errors[0]);
        close(errors[1]);
        signal(SIGPIPE, SIG_IGN);
        setenv("TERM", "xterm", 1);
        if (chdir(dir.path().c_str()) != 0) _exit(90);
        execl(DUKALO_BINARY, DUKALO_BINARY, static_cast<char*>(nullptr));
        _exit(91);
    }
    close(input[0]);
    close(output[1]);
    close(errors[1]);
    std::string report;
    char bytes[512];
    for (;;) {
        pollfd ready{errors[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) break;
        const ssize_t got = read(errors[0], bytes, sizeof bytes);
        if (got <= 0) break;
        report.append(bytes, static_cast<size_t>(got));
    }
    close(errors[0]);
    EXPECT_EQ(wait_for_child(child, 10000), 1);
    EXPECT_NE(report.find("run-time error F6421: WRITE(CON)"), std::string::npos) << report;
}

TEST(GameRun, EndOfInputAtTheMovePromptIsReported) {
    TempDir dir;
    Play play(in_dir(dir));
    play.start_game("a", "Ana");
    ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
    play.session().send("\x04");
    EXPECT_EQ(play.session().wait_exit(), 1);
    EXPECT_NE(play.session().output().find("run-time error F6501: READ(CON)"), std::string::npos)
        << printable(play.session().output().substr(play.session().output().size() - 80));
}

}  // namespace
