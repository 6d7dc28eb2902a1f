// Whole runs in another language, as a user plays them: every screen in English, the
// game itself (the deal, every computer move, the points) and the score file the
// Croatian game's, byte for byte; the keys of both languages in English, the PC's alone
// in Croatian.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "control/play.hpp"
#include "harness/scripted_game.hpp"
#include "harness/temp_files.hpp"

namespace {

// The clock that moves only by the program's sleeps: every run deals at second 7.
constexpr int32_t DEAL_SECONDS = 7;

using Variables = std::vector<std::pair<std::string, std::string>>;

struct Language {
    const char* name;
    Variables env;
    std::vector<std::string> args;
    bool english;
};

// The texts that each screen shows, where it shows them.
struct Texts {
    std::string rules;         // title, row 13 from column 1
    std::string quit_hint;     // title, row 23
    std::string title_pause;   // title, row 25
    std::string menu;          // menu, row 2
    std::string name;          // name prompt, row 2
    std::string computer;      // board header, row 1 from column 14
    std::string pick;          // the announcement, row 22 from column 16
    std::string replay;        // game over, row 24 from column 20
    std::string scores_pause;  // score table
    std::string goodbye;       // exit screen, row 2
    std::vector<std::string> headlines;
};

const Texts CROATIAN = {
    "     Cilj igre je IMATI VISE BODOVA NEGO PROTIVNIK (PC = ja). Bodovi se",
    "    P.S. Za izlaz u DOS upisi \"i\"         Ugodna zabava !!!",
    "   Pritisni ENTER ...",
    "  Izaberi velicinu polja:",
    "Vase cijenjeno ime, molim: ",
    "    JA:",
    "Biram:",
    "Jos jednom (d/n) ?",
    " Pritisni ENTER...",
    "Hvala na igri i dovidjenja !",
    {"POBJEDIO SAM !!!", "JA SAM POBJEDIO !!!", "POBJEDA JE MOJA !!!", "IZGUBIO SAM !!!", "TVOJA POBJEDA  !?!",
     "POBJEDA JE TVOJA !!!", "IZJEDNACENO !!!!"},
};

const Texts ENGLISH = {
    "     The aim is TO HAVE MORE POINTS THAN THE OPPONENT (PC = me). Points",
    "    P.S. To quit to DOS type \"q\"          Have fun !!!",
    "   Press ENTER ...",
    "  Choose the size of the board:",
    "Your esteemed name, please: ",
    "    PC:",
    "I pick",
    "Again (y/n) ?",
    " Press ENTER...",
    "Thanks for the game and goodbye !",
    {"I WON !!!", "I AM THE WINNER !!!", "THE WIN IS MINE !!!", "I LOST !!!", "YOUR WIN  !?!", "THE WIN IS YOURS !!!",
     "A DRAW !!!!"},
};

Options options_for(const TempDir& dir, const Language& language) {
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_CLOCK_HOOK}, {"DUKALO_TEST_CLOCK", "10:00:07"}};
    if (DUKALO_SANITIZED) {
        // The hook comes before the sanitizers' runtime, which it leaves alone.
        options.env.emplace_back("ASAN_OPTIONS", "verify_asan_link_order=0");
    }
    options.env.insert(options.env.end(), language.env.begin(), language.env.end());
    options.args = language.args;
    return options;
}

// Picks that win the game dealt at DEAL_SECONDS, so that the table is rewritten.
std::vector<size_t> winning_picks() {
    std::mt19937 rng(2027);
    for (int attempt = 0; attempt < 20000; ++attempt) {
        ScriptedGame game = start_scripted_game(6, DEAL_SECONDS);
        std::vector<size_t> picks;
        play_scripted_game(game, [&](int32_t, const std::vector<int32_t>& numbers) {
            picks.push_back(rng() % numbers.size());
            return picks.back();
        });
        if (game.player_points > game.computer_points) {
            return picks;
        }
    }
    return {};
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// What a whole game shows of the game itself, the same in every language.
struct Played {
    std::vector<std::vector<int32_t>> columns;  // the player's column at each move
    std::string points;                         // the final header's points
    std::vector<std::string> table_rows;        // the score table's screen, rows 1-24
    std::string table_file;
};

// A whole won game from the title to the exit screen, each screen checked for its texts.
Played play_whole_game(const Language& language, const std::vector<size_t>& picks) {
    const Texts& texts = language.english ? ENGLISH : CROATIAN;
    Played played;
    TempDir dir;
    Play play(options_for(dir, language));
    play.set_replay_prompt(texts.replay);
    const Screen& screen = play.screen();

    EXPECT_TRUE(play.reach(TITLE_PAUSE)) << screen.dump();
    EXPECT_EQ(trimmed(screen.text(13, 1, 80)), texts.rules) << screen.dump();
    EXPECT_EQ(trimmed(screen.text(23, 1, 80)), texts.quit_hint) << screen.dump();
    EXPECT_EQ(trimmed(screen.text(25, 1, 80)), texts.title_pause) << screen.dump();
    // Every row of the rules inside the window's 78 columns: none wrapped onto the next.
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screen.text(row, 79, 2), "  ") << "row " << row << "\n" << screen.dump();
    }
    play.session().type("");

    EXPECT_TRUE(play.reach(MENU_PROMPT)) << screen.dump();
    EXPECT_EQ(trimmed(screen.text(2, 1, 40)), trimmed(texts.menu)) << screen.dump();
    EXPECT_EQ(screen.text(6, 1, 6), "a) 6x6");
    play.session().type("a");

    EXPECT_TRUE(play.reach(NAME_PROMPT)) << screen.dump();
    EXPECT_EQ(screen.text(2, 1, static_cast<int>(texts.name.size())), texts.name) << screen.dump();
    play.session().type("Ana");

    size_t turn = 0;
    play.play_to_end(6, [&](int32_t pick, const std::vector<int32_t>& numbers) {
        EXPECT_EQ(screen.text(1, 14, 7), texts.computer) << screen.dump();
        if (pick == 1) {
            // The second move: the computer's pick was announced before it.
            EXPECT_NE(play.session().output().find(texts.pick), std::string::npos);
        }
        played.columns.push_back(numbers);
        return turn < picks.size() ? picks[turn++] : 0;
    });
    const std::string headline = trimmed(screen.text(22, 1, 30));
    bool known = false;
    for (const std::string& shown : texts.headlines) {
        known = known || headline == shown;
    }
    EXPECT_TRUE(known) << screen.dump();
    EXPECT_EQ(screen.text(24, 20, static_cast<int>(texts.replay.size())), texts.replay) << screen.dump();
    played.points = screen.text(1, 10, 4) + "/" + screen.text(1, 21, 4);

    play.answer_replay("n");
    EXPECT_TRUE(screen.contains(texts.scores_pause)) << screen.dump();
    for (int row = 1; row <= 24; ++row) {
        played.table_rows.push_back(screen.text(row, 1, 80));
    }
    play.session().type("");
    EXPECT_TRUE(play.session().wait_for_text("Special thanks to")) << screen.dump();
    EXPECT_EQ(play.session().wait_exit(), 0);
    EXPECT_EQ(trimmed(screen.text(2, 1, 80)), texts.goodbye) << screen.dump();
    std::ifstream table(dir.path() + "/d&v.rez", std::ios::binary);
    played.table_file.assign(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
    return played;
}

TEST(Languages, EnglishGameIsTheCroatianGameMoveForMoveAndWritesTheSameTable) {
    const std::vector<size_t> picks = winning_picks();
    ASSERT_FALSE(picks.empty()) << "no winning picks for the deal";
    const Played croatian = play_whole_game({"none", {}, {}, false}, picks);
    ASSERT_FALSE(croatian.columns.empty());
    // The won game is in the table: the file was rewritten, not only created.
    ASSERT_NE(croatian.table_file.find("Ana"), std::string::npos);
    const Language languages[] = {
        {"LANGUAGE=en", {{"LANGUAGE", "en"}, {"LANG", "hr_HR.UTF-8"}}, {}, true},
        {"LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, {}, true},
        {"--language=en", {{"LANG", "C.UTF-8"}}, {"--language=en"}, true},
        {"LANGUAGE=en in the C locale", {{"LANGUAGE", "en"}, {"LANG", "C"}}, {}, false},
        {"--language=hr", {{"LANG", "en_US.UTF-8"}}, {"--language=hr"}, false},
    };
    for (const Language& language : languages) {
        SCOPED_TRACE(language.name);
        const Played played = play_whole_game(language, picks);
        EXPECT_EQ(played.columns, croatian.columns);
        EXPECT_EQ(played.points, croatian.points);
        EXPECT_EQ(played.table_rows, croatian.table_rows);
        EXPECT_EQ(played.table_file, croatian.table_file);
    }
}

struct KeyCase {
    const char* name;
    bool english;
    const char* menu;    // at the menu: a leave key, or "a" for a game
    const char* move;    // at the first move: a leave key, or "" to play on
    const char* replay;  // at the replay question
    // What follows: the exit screen, the title again, or the same prompt asking again.
    enum Then { EXIT, TITLE, MENU } then;
};

TEST(Languages, KeysOfBothLanguagesWorkInEnglishThePcsAloneInCroatian) {
    const KeyCase cases[] = {
        {"en menu q", true, "q", "", "", KeyCase::EXIT},      {"en menu Q", true, "Q", "", "", KeyCase::EXIT},
        {"en menu i", true, "i", "", "", KeyCase::EXIT},      {"hr menu q", false, "q", "", "", KeyCase::MENU},
        {"en move q", true, "a", "q", "", KeyCase::EXIT},     {"en move I", true, "a", "I", "", KeyCase::EXIT},
        {"hr move q", false, "a", "q", "", KeyCase::MENU},    {"en replay y", true, "a", "", "y", KeyCase::TITLE},
        {"en replay Y", true, "a", "", "Y", KeyCase::TITLE},  {"en replay d", true, "a", "", "d", KeyCase::TITLE},
        {"en replay n", true, "a", "", "n", KeyCase::EXIT},   {"hr replay y", false, "a", "", "y", KeyCase::EXIT},
        {"hr replay D", false, "a", "", "D", KeyCase::TITLE},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Language language = c.english ? Language{"en", {{"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}}, {}, true}
                                            : Language{"hr", {{"LANG", "hr_HR.UTF-8"}}, {}, false};
        const Texts& texts = c.english ? ENGLISH : CROATIAN;
        TempDir dir;
        Play play(options_for(dir, language));
        play.set_replay_prompt(texts.replay);
        ASSERT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
        play.session().type("");
        play.answer(MENU_PROMPT, c.menu);
        bool asked_again = false;
        if (std::string(c.menu) != "a") {
            if (c.then == KeyCase::MENU) {
                asked_again = play.reach(MENU_PROMPT);
            }
        } else {
            play.answer(NAME_PROMPT, "Ana");
            ASSERT_TRUE(play.reach(MOVE_PROMPT)) << play.screen().dump();
            if (std::string(c.move) != "") {
                play.session().type(c.move);
                // A key that does not leave is no move: the prompt asks again.
                if (c.then == KeyCase::MENU) {
                    asked_again = play.reach(MOVE_PROMPT);
                }
            } else {
                play.play_to_end(6, first_number);
                play.answer_replay(c.replay);
                play.session().type("");
                if (c.then == KeyCase::TITLE) {
                    EXPECT_TRUE(play.reach(TITLE_PAUSE)) << play.screen().dump();
                    EXPECT_EQ(trimmed(play.screen().text(25, 1, 80)), texts.title_pause);
                    continue;
                }
            }
        }
        if (c.then == KeyCase::MENU) {
            EXPECT_TRUE(asked_again) << play.screen().dump();
            continue;
        }
        EXPECT_TRUE(play.session().wait_for_text("Special thanks to")) << play.screen().dump();
        EXPECT_EQ(play.session().wait_exit(), 0);
        EXPECT_EQ(trimmed(play.screen().text(2, 1, 80)), texts.goodbye) << play.screen().dump();
    }
}

}  // namespace
