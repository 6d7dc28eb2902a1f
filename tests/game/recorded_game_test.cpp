// The recorded-game format read and written on byte buffers, and the check of a game by
// the rules: what is refused (and on which line), what is illegal (and why).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_check.hpp"
#include "game/recorded_game.hpp"

namespace {

const std::string HEADER = std::string(RECORDING_HEADER) + "\n";
// Deal 6:0, column 1 holds -1 -3 -5 -4 0 4 from row 2 down (as the corpus's first game shows).
const std::string GAME_START = "game 1.0.0\nsize 6\nseed 0\nname \"Ana\"\n";

// What read_all collects: one outcome for each call of the reader, the last being the one that
// stopped it. The refusal has a meaning only when that last outcome is REFUSED. The same game
// buffer is handed to each call, so after several games it holds the last one.
struct Read {
    std::vector<ReadOutcome> outcomes;
    Refusal refusal;
    RecordedGame game;
};

// Every game of the text, read whole (final).
Read read_all(const std::string& text) {
    // The object outlives the call: outcomes and refusal are cleared here, but game keeps what an
    // earlier call read. A caller must see GAME among the outcomes before it uses read.game.
    static Read read;
    read.outcomes.clear();
    read.refusal = Refusal{};
    RecordingReader reader{};
    for (;;) {
        // reader.offset counts from the start of the whole text, not from the last call, so the
        // bytes handed over begin there.
        const std::string rest = text.substr(static_cast<size_t>(reader.offset));
        const ReadOutcome outcome =
            read_recorded_game(reader, rest.data(), static_cast<int32_t>(rest.size()), true, read.game, read.refusal);
        read.outcomes.push_back(outcome);
        if (outcome != ReadOutcome::GAME) {
            return read;
        }
    }
}

// Builds count equal typed lines holding bytes in quoted form. A byte grows to four characters at
// most (\x01) and two quotes go round the text, hence the room of 4 * size + 2: 60 such bytes fill
// 242. The string is then cut to the length quote_bytes returns.
std::string many_lines(int32_t count, const std::string& bytes) {
    std::string quoted(4 * bytes.size() + 2, '\0');
    quoted.resize(static_cast<size_t>(quote_bytes(bytes.data(), static_cast<int32_t>(bytes.size()), quoted.data(),
                                                  static_cast<int32_t>(quoted.size()))));
    std::string lines;
    for (int32_t k = 0; k < count; ++k) {
        lines += "line " + quoted + "\n";
    }
    return lines;
}

TEST(RecordedGameFormat, RefusalsNameTheirLine) {
    struct Case {
        std::string text;
        int32_t line;
        std::string reason;
    };
    // Six characters before the x's, 251 of them and the closing quote make 258 bytes, past the
    // 256 of a line. The quoted text is too long as well, so this case also fixes which of the two
    // reasons is given.
    const std::string long_line = "line \"" + std::string(251, 'x') + "\"\n";
    // Lines count from the header: size is 3, seed 4, name 5, typed lines start at 6. With one
    // typed line too many the refusal falls on that line, 6 + 400 = 406. A game with too many
    // bytes is refused at its first line, 2: 100 lines of 5 + 242 + 1 bytes make 24800. The text
    // with a zero byte is given a length because a string built from a plain literal would stop
    // there.
    const std::vector<Case> cases = {
        {"", 1, "no header line"},
        {"dukalo recorded games 2\n", 1, "no header line"},
        {"dukalo recorded games 1x\n", 1, "no header line"},
        {HEADER + "gam 1.0\n", 2, "expected \"game VERSION\""},
        {HEADER + "game\n", 2, "a program version"},
        {HEADER + "game 1.0/x\n", 2, "a program version"},
        {HEADER + "game " + std::string(33, '1') + "\n", 2, "a program version"},
        {HEADER + "game 1\nseed 6\n", 3, "expected \"size N\""},
        {HEADER + "game 1\nsize 6\nseed -1\n", 4, "expected \"seed S\""},
        {HEADER + "game 1\nsize 6\nseed 1\nname Ana\n", 5, "a text is not quoted"},
        {HEADER + "game 1\nsize 6\nseed 1\nname \"ABCDEFGHI\"\n", 5, "a text longer than its limit"},
        {HEADER + "game 1\nsize 6\nseed 1\nname \"a\"b\"\n", 5, "a quote inside a text is not escaped"},
        {HEADER + "game 1\nsize 6\nseed 1\nname \"a\\q\"\n", 5, "a backslash"},
        {HEADER + "game 1\nsize 6\nseed 1\nname \"a\\x4\"\n", 5, "a backslash"},
        {HEADER + GAME_START + "line \"" + std::string(61, '1') + "\"\n", 6, "a text longer than its limit"},
        {HEADER + GAME_START + "end\n", 6, "expected \"line\", \"end S\" or \"left\""},
        {HEADER + GAME_START + "left 3\n", 6, "expected \"line\""},
        {HEADER + GAME_START + "end 1234\n", 6, "expected \"line\""},
        {HEADER + GAME_START + "line \"4\"\n", 7, "the file ends inside a game"},
        {HEADER + GAME_START + "line \"\t\"\nend 1\n", 6, "a byte that is not printable ASCII"},
        {HEADER + GAME_START + std::string("line \"\0\"\nend 1\n", 14), 6, "a byte that is not printable ASCII"},
        {HEADER + GAME_START + "line \"4\"\rend 1\n", 6, "a byte that is not printable ASCII"},
        {HEADER + GAME_START + long_line, 6, "a line longer than 256 bytes"},
        {HEADER + GAME_START + "end 1\nsize 6\n", 7, "expected \"game VERSION\""},
        {HEADER + GAME_START + many_lines(RECORDED_LINES_LIMIT + 1, "x") + "left\n", 406,
         "more typed lines than a game may hold"},
        {HEADER + GAME_START + many_lines(100, std::string(60, '\x01')) + "left\n", 2,
         "a game longer than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read read = read_all(c.text);
        // A refusal may come after a game that was read, as in the case with "size 6" behind "end
        // 1", so the last outcome is the one to check.
        ASSERT_EQ(read.outcomes.back(), ReadOutcome::REFUSED);
        EXPECT_EQ(read.refusal.line, c.line);
        // rfind from position 0 is a prefix test: a case needs to give only the start of its
        // reason.
        EXPECT_EQ(std::string(read.refusal.reason, static_cast<size_t>(read.refusal.reason_length)).rfind(c.reason, 0),
                  0u)
            << std::string(read.refusal.reason, static_cast<size_t>(read.refusal.reason_length));
    }
}

// Past 1 GiB a file is refused wherever the reader stands.
TEST(RecordedGameFormat, AFileLongerThanItsLimitIsRefused) {
    RecordingReader reader{RECORDING_FILE_LIMIT + 1, 70000000, true};
    static RecordedGame game;
    Refusal refusal{};
    const std::string text = GAME_START + "left\n";
    EXPECT_EQ(read_recorded_game(reader, text.data(), static_cast<int32_t>(text.size()), true, game, refusal),
              ReadOutcome::REFUSED);
    EXPECT_EQ(refusal.line, 70000001);
    EXPECT_EQ(std::string(refusal.reason, static_cast<size_t>(refusal.reason_length)), "the file is longer than 1 GiB");
}

TEST(RecordedGameFormat, ReadsWhatItWritesWithEveryByteOfANameAndALine) {
    static RecordedGame game;
    game = RecordedGame{};
    std::copy_n("9.8.7-rc1", 9, game.version);
    game.version_length = 9;
    game.size = 9;
    game.seed = 59;
    // Eight bytes fill a name. The blank at its end must survive inside the quotes, although
    // blanks at the end of a line are dropped.
    std::copy_n("\"\\\x01\x7F\xFF a ", 8, game.name);
    // Lines of every length up to the limit, every byte among them.
    game.line_count = TYPED_LINE_LIMIT + 1;
    for (int32_t k = 0; k < game.line_count; ++k) {
        game.lines[k].length = k;
        for (int32_t b = 0; b < k; ++b) {
            game.lines[k].bytes[b] = static_cast<char>((k * 61 + b) % 256);
        }
    }
    game.end_seconds = 7;
    std::string text(RECORDING_GAME_LIMIT, '\0');
    const int32_t length = write_recorded_game(game, text.data(), RECORDING_GAME_LIMIT);
    ASSERT_GT(length, 0);
    text.resize(static_cast<size_t>(length));
    // CR LF line ends, trailing blanks and blank lines between games read the same.
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("  \r\n") : std::string(1, c);
    }
    for (const std::string& file : {HEADER + text, HEADER + "\n\n" + crlf + "\n"}) {
        // The writer puts out a game without the header, so the header is added once in front and
        // the repeat leaves it off: two games, then END.
        const Read read = read_all(file + file.substr(HEADER.size()));
        ASSERT_EQ(read.outcomes, (std::vector<ReadOutcome>{ReadOutcome::GAME, ReadOutcome::GAME, ReadOutcome::END}))
            << read.refusal.line << " " << read.refusal.reason;
        // This is the second game, since reading END must leave the buffer as it was.
        const RecordedGame& back = read.game;
        EXPECT_EQ(std::string(back.version, 9), "9.8.7-rc1");
        EXPECT_EQ(back.size, 9);
        EXPECT_EQ(back.seed, 59);
        EXPECT_EQ(std::string(back.name, 8), std::string(game.name, 8));
        ASSERT_EQ(back.line_count, game.line_count);
        for (int32_t k = 0; k < game.line_count; ++k) {
            EXPECT_EQ(std::string(back.lines[k].bytes, static_cast<size_t>(back.lines[k].length)),
                      std::string(game.lines[k].bytes, static_cast<size_t>(game.lines[k].length)));
        }
        EXPECT_FALSE(back.left);
        EXPECT_EQ(back.end_seconds, 7);
    }
    // With one byte too little room the writer must return -1. The text was shrunk to length, so
    // the smaller capacity still lies inside it.
    EXPECT_EQ(write_recorded_game(game, text.data(), length - 1), -1);
}

// Given a byte at a time, the reader asks for more until a game is whole, takes nothing
// of a game it has not finished, and ends where a whole read ends.
TEST(RecordedGameFormat, ReadsAFileGivenAByteAtATime) {
    const std::string game = GAME_START + "line \"x\"\nline \"i\"\nleft\n";
    const std::string file = HEADER + game + "\n" + game;
    RecordingReader reader{};
    static RecordedGame read;
    Refusal refusal{};
    int32_t games = 0;
    // The number of bytes of the file the reader may see so far. It grows only on MORE, so the
    // call after a game starts from the new offset with whatever is left, possibly nothing.
    size_t given = 0;
    for (;;) {
        const auto from = static_cast<size_t>(reader.offset);
        const bool final = given == file.size();
        const ReadOutcome outcome =
            read_recorded_game(reader, file.data() + from, static_cast<int32_t>(given - from), final, read, refusal);
        if (outcome == ReadOutcome::MORE) {
            // Asking for more once the whole file was given and final was set would loop forever,
            // so it fails here.
            ASSERT_LT(given, file.size());
            ++given;
            continue;
        }
        if (outcome == ReadOutcome::END) {
            break;
        }
        ASSERT_EQ(outcome, ReadOutcome::GAME) << refusal.reason;
        ++games;
        EXPECT_TRUE(read.left);
        EXPECT_EQ(read.line_count, 2);
    }
    EXPECT_EQ(games, 2);
    // The header, two games of 7 lines each (four to start, two typed, one "left") and the blank
    // line between them: 1 + 7 + 1 + 7 = 16.
    EXPECT_EQ(reader.line, 16);
}

// Reads one game and judges it by the rules. The text must pass the format first; that is an
// EXPECT because an ASSERT cannot stand in a function that returns a value.
GameVerdict check(const std::string& lines_and_end, const std::string& start = GAME_START) {
    const Read read = read_all(HEADER + start + lines_and_end);
    EXPECT_EQ(read.outcomes.front(), ReadOutcome::GAME) << read.refusal.reason;
    GameVerdict verdict{};
    check_recorded_game(read.game, verdict);
    return verdict;
}

std::string why(const GameVerdict& verdict) {
    return std::string(verdict.problem.reason, static_cast<size_t>(verdict.problem.reason_length));
}

// The deal 6:0 with the lines of the corpus's first game: the computer's row runs out.
const std::string FIRST_GAME = "line \"-4\"\nline \"-5\"\nline \"0\"\nline \"1\"\nline \"-6 ok\"\nline \"-2\"\n";

// The six picks add up to -4 - 5 + 0 + 1 - 6 - 2 = -16, so "-6 ok" counts as -6 and what follows
// the number is ignored.
TEST(RecordedGameCheck, AGamePlayedByTheRules) {
    const GameVerdict verdict = check(FIRST_GAME + "end 0\n");
    ASSERT_TRUE(verdict.legal) << why(verdict);
    EXPECT_EQ(verdict.ending, GameEnding::COMPUTER_OUT);
    EXPECT_EQ(verdict.points.player, -16);
    EXPECT_EQ(verdict.points.computer, 13);
    EXPECT_EQ(verdict.player_picks, 6);
}

TEST(RecordedGameCheck, IllegalGamesSayWhichLineAndWhy) {
    struct Case {
        std::string start;
        std::string rest;
        int32_t line;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {GAME_START, FIRST_GAME + "line \"3\"\nend 0\n", 12, "a line typed after the game had ended"},
        {GAME_START, "line \"-4\"\nend 0\n", 7, "the game is not over"},
        {GAME_START, "end 0\n", 6, "the game is not over"},
        {GAME_START, "line \"i\"\nend 0\n", 7, "the player left with i"},
        {GAME_START, FIRST_GAME + "left\n", 12, "recorded as left"},
        {GAME_START, FIRST_GAME + "end 60\n", 12, "end seconds outside 0 to 59"},
        {"game 1\nsize 5\nseed 0\nname \"A\"\n", "left\n", 3, "a size outside 6 to 9"},
        {"game 1\nsize 6\nseed 60\nname \"A\"\n", "left\n", 4, "a seed outside 0 to 59"},
        {"game 1\nsize 6\nseed 0\nname \"\"\n", "left\n", 5, "a blank name"},
        {"game 1\nsize 6\nseed 0\nname \"a\\x1B\"\n", "left\n", 5, "the name holds a byte"},
        {"game 1\nsize 6\nseed 0\nname \"\\x09\"\n", "left\n", 5, "the name holds a byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.rest);
        const GameVerdict verdict = check(c.rest, c.start);
        EXPECT_FALSE(verdict.legal);
        EXPECT_EQ(verdict.problem.line, c.line);
        EXPECT_EQ(why(verdict).rfind(c.reason, 0), 0u) << why(verdict);
    }
}

// Refused lines are the game's too: every kind the prompt asks again after, and i or I
// that leaves wherever it stands.
TEST(RecordedGameCheck, RefusedLinesAndLeaving) {
    // Seven lines that take no number: the pick count below stays 6 with them in front.
    const std::string refused =
        "line \"\"\nline \"x\"\nline \" 4\"\nline \"-\"\nline \"+1\"\nline \"9\"\nline \"-9\"\n";
    const GameVerdict played = check(refused + FIRST_GAME + "end 0\n");
    ASSERT_TRUE(played.legal) << why(played);
    EXPECT_EQ(played.player_picks, 6);
    // The first letter alone decides, so "Izlaz" and "i4" leave too. The -4 typed before it is the
    // one pick counted.
    for (const char* leave : {"i", "I", "Izlaz", "i4"}) {
        const GameVerdict left = check(refused + "line \"-4\"\nline \"" + leave + "\"\nleft\n");
        ASSERT_TRUE(left.legal) << why(left);
        EXPECT_EQ(left.ending, GameEnding::LEFT);
        EXPECT_EQ(left.player_picks, 1);
    }
}

// A return of 0 means not entered, otherwise it is the rank. Rank goes by the player's points, not
// by the lead: 5 to 0 comes after 10 to 9. Each size has its own ranks, so -3 to -10 is first for
// size 6.
TEST(RecordedGameCheck, TheTableOfTwentyTakesWinsAfterEqualScores) {
    static TableScores table;
    start_table(table);
    EXPECT_EQ(enter_table(table, 7, Points{10, 10}), 0);
    EXPECT_EQ(enter_table(table, 7, Points{10, 20}), 0);
    EXPECT_EQ(enter_table(table, 7, Points{10, 9}), 1);
    EXPECT_EQ(enter_table(table, 7, Points{10, 9}), 2);
    EXPECT_EQ(enter_table(table, 7, Points{11, 9}), 1);
    EXPECT_EQ(enter_table(table, 6, Points{-3, -10}), 1);
    // Three entries (11, 10, 10) are in for size 7, so these 17 take ranks 4 to 20 and fill it.
    // One more 5 would be 21st and gets 0, while a 6 still goes in at 4, ahead of the fives.
    for (int32_t k = 0; k < 17; ++k) {
        EXPECT_EQ(enter_table(table, 7, Points{5, 0}), 4 + k);
    }
    EXPECT_EQ(enter_table(table, 7, Points{5, 0}), 0);
    EXPECT_EQ(enter_table(table, 7, Points{6, 0}), 4);
    EXPECT_EQ(enter_table(table, 5, Points{6, 0}), 0);
}

}  // namespace
