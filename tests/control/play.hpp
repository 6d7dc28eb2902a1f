#pragma once
// Plays the real binary in a pseudo-terminal the way a user does: waits for each
// prompt to stand at the end of the output, reads the board off the screen, types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/pty.hpp"
#include "harness/scripted_game.hpp"
#include "harness/texts.hpp"

// The last bytes the program writes before it waits at each prompt; the terminal's
// output processing turns the program's CR LF into CR CR LF.
inline const std::string TITLE_PAUSE = "\x1b[8m\x1b[1A\r\r\n";
inline const std::string MENU_PROMPT = "\x1b[20;8H";
inline const std::string NAME_PROMPT = "\x1b[20;18H";
inline const std::string MOVE_PROMPT = "\x1b[22;3H>";
inline const std::string REPLAY_PROMPT = "Jos jednom (d/n) ?";
inline const std::string SCORES_PAUSE = "\x1b[1A\x1b[8m\r\r\n";

class Play {
public:
    explicit Play(const Options& options, const std::string& binary = DUKALO_BINARY) : session_(binary, options) {}

    Session& session() { return session_; }
    // The replay question's text, which ends the game in play_to_end (another language's).
    void set_replay_prompt(const std::string& prompt) { replay_prompt_ = prompt; }
    const Screen& screen() const { return session_.screen(); }

    // True once the output ends with the tail, written after the last wait.
    bool reach(const std::string& tail, int timeout_ms = 10000) {
        const bool found = session_.wait_for([&](const Screen&) { return ends_with(tail); }, timeout_ms);
        seen_ = session_.output().size();
        return found;
    }

    // What was written so far no longer counts toward the next tail.
    void pass_output() { seen_ = session_.output().size(); }

    void answer(const std::string& tail, const std::string& line) {
        ASSERT_TRUE(reach(tail)) << "waiting for " << printable(tail) << "\n" << session_.screen().dump();
        session_.type(line);
    }

    // At the replay question: the answer, then the score table, which every answer brings.
    void answer_replay(const std::string& line) {
        session_.type(line);
        ASSERT_TRUE(reach(SCORES_PAUSE)) << session_.screen().dump();
    }

    // With the exit screen due: it comes whole and the program ends normally.
    void expect_exit_screen() {
        ASSERT_TRUE(session_.wait_for_text("Special thanks to")) << session_.screen().dump();
        EXPECT_EQ(session_.wait_exit(), 0);
        EXPECT_EQ(screen().text(2, 1, 28), "Hvala na igri i dovidjenja !");
    }

    // Through the title screen and the menu to the first board, for size letter and name.
    void start_game(const std::string& size, const std::string& name) {
        answer(TITLE_PAUSE, "");
        answer(MENU_PROMPT, size);
        answer(NAME_PROMPT, name);
    }

    // The numbers of the highlighted column of the player view, top to bottom (0 when none).
    int active_column(int n) const {
        for (int j = 1; j <= n; ++j) {
            if (screen().cell(3, 4 * j - 3).bg == 6) {
                return j;
            }
        }
        return 0;
    }
    // The number in cell (i, j) of the board on screen, or 99 when it shows blank.
    int cell_value(int i, int j) const {
        const std::string text = screen().text(2 * i + 1, 4 * j - 3, 2);
        if (text == "  ") {
            return 99;
        }
        return std::stoi(text);
    }
    std::vector<int32_t> column_numbers(int n, int j) const {
        std::vector<int32_t> numbers;
        for (int i = 1; i <= n; ++i) {
            if (cell_value(i, j) != 99) {
                numbers.push_back(cell_value(i, j));
            }
        }
        return numbers;
    }

    // Plays until the replay question, the pick policy choosing among the numbers of the
    // highlighted column. Returns the number of the player's picks.
    int play_to_end(int n, const PickPolicy& pick) {
        int picks = 0;
        // A move prompt already reached still counts: the program waits there.
        const std::string& out = session_.output();
        if (out.size() >= MOVE_PROMPT.size() && seen_ == out.size() &&
            out.compare(out.size() - MOVE_PROMPT.size(), MOVE_PROMPT.size(), MOVE_PROMPT) == 0) {
            seen_ -= MOVE_PROMPT.size();
        }
        for (;;) {
            const bool at_move = session_.wait_for(
                [&](const Screen&) { return ends_with(MOVE_PROMPT) || ends_with(replay_prompt_); }, 20000);
            EXPECT_TRUE(at_move) << session_.screen().dump();
            if (!at_move || ends_with(replay_prompt_)) {
                seen_ = session_.output().size();
                return picks;
            }
            seen_ = session_.output().size();
            const std::vector<int32_t> numbers = column_numbers(n, active_column(n));
            EXPECT_FALSE(numbers.empty()) << session_.screen().dump();
            if (numbers.empty()) {
                return picks;
            }
            const size_t index = pick(picks, numbers) % numbers.size();
            session_.type(std::to_string(numbers[index]));
            ++picks;
        }
    }

    // True when the output ends with the tail, written since the last prompt reached.
    bool ends_with(const std::string& tail) const {
        const std::string& out = session_.output();
        return out.size() >= seen_ + tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
    }

private:
    Session session_;
    size_t seen_ = 0;
    std::string replay_prompt_ = REPLAY_PROMPT;
};
