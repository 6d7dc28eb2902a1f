// Whole games as a player sees them, against the PC: the game in a pseudo-terminal
// rendered by libvterm, and the same game's own bytes drawn by the model of the PC
// screen, compared cell by cell (text and colours, reverse applied) on every screen:
// title, menu, name, both board views, game over, the table and the exit screen; and
// the repaint after a resize on several of them. Both runs have the clock that moves
// only by the program's sleeps, so they deal the same boards for the same typed lines.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "control/play.hpp"
#include "harness/compare.hpp"
#include "harness/pc_screen.hpp"

namespace {

const std::string ANNOUNCEMENT = "Biram:";

// Where both outputs are compared: after each of these, in the order they come.
const std::vector<std::string> MARKERS = {TITLE_PAUSE,  MENU_PROMPT,   NAME_PROMPT, MOVE_PROMPT,
                                          ANNOUNCEMENT, REPLAY_PROMPT, SCORES_PAUSE};

struct Cut {
    size_t offset;
    size_t marker;
};

// The ends of the markers in the output, outside the repaints [from, to).
std::vector<Cut> cuts_of(const std::string& out, const std::vector<std::pair<size_t, size_t>>& repaints = {}) {
    std::vector<Cut> cuts;
    for (size_t k = 0; k < out.size(); ++k) {
        bool in_repaint = false;
        for (const auto& [from, to] : repaints) {
            in_repaint = in_repaint || (k >= from && k < to);
        }
        for (size_t m = 0; m < MARKERS.size() && !in_repaint; ++m) {
            if (out.compare(k, MARKERS[m].size(), MARKERS[m]) == 0) {
                cuts.push_back(Cut{k + MARKERS[m].size(), m});
                k += MARKERS[m].size() - 1;
                break;
            }
        }
    }
    return cuts;
}

Options clocked(const TempDir& dir) {
    Options options;
    options.cwd = dir.path();
    options.env = {{"LD_PRELOAD", DUKALO_CLOCK_HOOK}, {"DUKALO_TEST_CLOCK", "10:00:07"}};
    return options;
}

struct Typed {
    std::string tail;
    std::string line;
};

// The game plays on as a player would: two games, 6 x 6 and 9 x 9, typed at the real
// binary, a resize at the screens given; the lines typed and where the repaints went.
class RealRun {
public:
    explicit RealRun(const TempDir& dir) : play_(clocked(dir)) {}

    void answer(const std::string& tail, const std::string& line, bool resize = false) {
        ASSERT_TRUE(play_.reach(tail)) << printable(tail) << "\n" << play_.screen().dump();
        if (resize) {
            repaint();
        }
        typed_.push_back(Typed{tail, line});
        play_.session().type(line);
    }

    // Through the board until the replay question, picking by the policy.
    void play_game(int n, const PickPolicy& pick) {
        for (int32_t picks = 0;; ++picks) {
            Session& session = play_.session();
            const bool waiting = session.wait_for(
                [&](const Screen&) { return play_.ends_with(MOVE_PROMPT) || play_.ends_with(REPLAY_PROMPT); }, 20000);
            ASSERT_TRUE(waiting) << session.screen().dump();
            if (play_.ends_with(REPLAY_PROMPT)) {
                return;
            }
            const std::vector<int32_t> numbers = play_.column_numbers(n, play_.active_column(n));
            ASSERT_FALSE(numbers.empty()) << session.screen().dump();
            answer(MOVE_PROMPT, std::to_string(numbers[pick(picks, numbers) % numbers.size()]), picks == 1);
        }
    }

    Play& play() { return play_; }
    const std::vector<Typed>& typed() const { return typed_; }
    const std::vector<std::pair<size_t, size_t>>& repaints() const { return repaints_; }

private:
    // A resize signal: the screen drawn again in one write, as it was.
    void repaint() {
        Session& session = play_.session();
        const size_t before = session.output().size();
        const Screen was(25, 80, session.output());
        session.signal(SIGWINCH);
        const bool drawn = session.wait_for(
            [&](const Screen& now) { return session.output().size() > before && screen_differences(was, now) == ""; });
        ASSERT_TRUE(drawn) << session.screen().dump();
        repaints_.emplace_back(before, session.output().size());
        play_.pass_output();
    }

    Play play_;
    std::vector<Typed> typed_;
    std::vector<std::pair<size_t, size_t>> repaints_;
};

TEST(Colours, WholeGamesShowThePcColoursOnEveryScreen) {
    if (DUKALO_SANITIZED) {
        GTEST_SKIP() << "sanitized build: the clock hook cannot be preloaded before the sanitizers' runtime";
    }
    TempDir real_dir;
    RealRun real(real_dir);
    real.answer(TITLE_PAUSE, "", true);
    real.answer(MENU_PROMPT, "a", true);
    real.answer(NAME_PROMPT, "ANA", true);
    real.play_game(6, greedy);
    real.answer(REPLAY_PROMPT, "d", true);
    real.answer(SCORES_PAUSE, "", true);
    real.answer(TITLE_PAUSE, "");
    real.answer(MENU_PROMPT, "d");
    real.answer(NAME_PROMPT, "BO");
    real.play_game(9, spread);
    real.answer(REPLAY_PROMPT, "n");
    real.answer(SCORES_PAUSE, "");
    real.play().expect_exit_screen();
    ASSERT_FALSE(HasFailure());

    // The program's own bytes for the same lines.
    TempDir pc_dir;
    Play pc_run(clocked(pc_dir), DUKALO_PROGRAM_BYTES);
    for (const Typed& typed : real.typed()) {
        pc_run.answer(typed.tail, typed.line);
    }
    ASSERT_TRUE(pc_run.session().wait_for_text("Special thanks to")) << pc_run.screen().dump();
    EXPECT_EQ(pc_run.session().wait_exit(), 0);
    ASSERT_FALSE(HasFailure());

    const std::string& shown = real.play().session().output();
    const std::string& own = pc_run.session().output();
    std::vector<Cut> shown_cuts = cuts_of(shown, real.repaints());
    std::vector<Cut> own_cuts = cuts_of(own);
    ASSERT_EQ(shown_cuts.size(), own_cuts.size());
    shown_cuts.push_back(Cut{shown.size(), MARKERS.size()});
    own_cuts.push_back(Cut{own.size(), MARKERS.size()});

    PcScreen pc;
    Screen screen;
    size_t pc_fed = 0;
    size_t fed = 0;
    size_t repaint = 0;
    std::vector<int> compared(MARKERS.size() + 1, 0);
    for (size_t k = 0; k < own_cuts.size(); ++k) {
        ASSERT_EQ(shown_cuts[k].marker, own_cuts[k].marker) << "cut " << k;
        pc.feed(std::string_view(own).substr(pc_fed, own_cuts[k].offset - pc_fed));
        pc_fed = own_cuts[k].offset;
        screen.feed(std::string_view(shown).substr(fed, shown_cuts[k].offset - fed));
        fed = shown_cuts[k].offset;
        const std::string what = k + 1 < own_cuts.size() ? printable(MARKERS[own_cuts[k].marker]) : "the end";
        EXPECT_EQ(look_differences(pc, screen), "") << "cut " << k << " after " << what << "\n" << screen.dump();
        ++compared[own_cuts[k].marker];
        if (repaint < real.repaints().size() && real.repaints()[repaint].first == fed) {
            screen.feed(std::string_view(shown).substr(fed, real.repaints()[repaint].second - fed));
            fed = real.repaints()[repaint++].second;
            EXPECT_EQ(look_differences(pc, screen), "") << "the repaint after " << what << "\n" << screen.dump();
        }
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(repaint, real.repaints().size()) << "every repaint compared";
    for (size_t m = 0; m < compared.size(); ++m) {
        EXPECT_GT(compared[m], 0) << "no screen compared after " << (m < MARKERS.size() ? MARKERS[m] : "the end");
    }
}

}  // namespace
