// Recorded games as a user makes and uses them: the corpus checked by --verify; each of its
// games played live on its deal with --record, which must write the corpus's text, and
// replayed, which must draw the live game's bytes; the options refused as they must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_options.hpp"
#include "game/board.hpp"
#include "game/computer.hpp"
#include "game/game_check.hpp"
#include "game/typed_entry.hpp"
#include "harness/process.hpp"
#include "harness/pty.hpp"
#include "harness/temp_files.hpp"
#include "io/cp437.hpp"

namespace {

const std::string CORPUS = DUKALO_SOURCE_DIR "/tests/games/corpus.txt";
const std::string EXPECTED = DUKALO_SOURCE_DIR "/tests/games/corpus.verified";
// The end of the name prompt, after which the name's echo and then the game come.
const std::string NAME_PROMPT = "\x1b[20;18H";
const std::string REPLAY_QUESTION = "\r\n\x1b[24;20HJos jednom (d/n) ?";

struct CorpusGame {
    RecordedGame game;
    GameVerdict verdict;
};

std::vector<CorpusGame> corpus_games(const std::string& bytes) {
    std::vector<CorpusGame> games;
    RecordingReader reader{};
    static RecordedGame game;
    Refusal refusal{};
    for (;;) {
        const std::string rest = bytes.substr(static_cast<size_t>(reader.offset));
        const ReadOutcome outcome =
            read_recorded_game(reader, rest.data(), static_cast<int32_t>(rest.size()), true, game, refusal);
        if (outcome != ReadOutcome::GAME) {
            EXPECT_EQ(outcome, ReadOutcome::END) << refusal.line << ": " << std::string(refusal.reason);
            return games;
        }
        games.push_back(CorpusGame{game, {}});
        check_recorded_game(games.back().game, games.back().verdict);
    }
}

// The game's text as --record writes it: this build's version, CR LF line ends.
std::string recorded_text(RecordedGame game) {
    const std::string version = DUKALO_VERSION;
    std::copy(version.begin(), version.end(), game.version);
    game.version_length = static_cast<int32_t>(version.size());
    std::string text(RECORDING_GAME_LIMIT, '\0');
    text.resize(static_cast<size_t>(write_recorded_game(game, text.data(), RECORDING_GAME_LIMIT)));
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return crlf;
}

std::string trimmed_name(const RecordedGame& game) {
    std::string name(game.name, RECORDED_NAME_BYTES);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// The name as a UTF-8 terminal types it; the default name as an empty line.
std::string typed_name(const RecordedGame& game) {
    const std::string name = trimmed_name(game);
    if (name == "TI") {
        return "";
    }
    std::string typed;
    for (const char c : name) {
        char utf8[4];
        const int32_t length = encode_utf8(CP437_GLYPHS[static_cast<unsigned char>(c)], utf8);
        typed.append(utf8, static_cast<size_t>(length));
    }
    return typed;
}

// The game run with the test clock and its line input, each line typed when it asks.
Finished run_game(const std::string& dir, const std::string& arguments, const std::string& clock,
                  const std::string& input, const std::string& hooks = DUKALO_CLOCK_HOOK) {
    put_file(dir + "/input", input);
    const std::string command = "cd '" + dir +
                                "' && TERM=xterm LANG=C.UTF-8 TZ=UTC0 DUKALO_40COL=1 DUKALO_TEST_CLOCK=" + clock +
                                // The sanitized build's runtime allows the preloaded hook only so.
                                " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0" + " LD_PRELOAD='" + hooks +
                                "' '" DUKALO_BINARY "' " + arguments + " < input > output";
    Finished run = run_to_end({"/bin/sh", "-c", command});
    run.out = file_bytes(dir + "/output");
    return run;
}

// The clock's start that ends the game at its recorded seconds: each announcement
// takes two seconds of the test clock, and nothing else sleeps.
std::string start_clock(const CorpusGame& game) {
    const int32_t seconds = ((game.game.end_seconds - 2 * game.verdict.computer_picks) % 60 + 60) % 60;
    return "10:00:" + std::string(seconds < 10 ? "0" : "") + std::to_string(seconds);
}

TEST(RecordedGames, CorpusVerifiesAsRecorded) {
    const Finished run = run_to_end({DUKALO_BINARY, "--verify", CORPUS});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, file_bytes(EXPECTED));
}

// Every step of the computer's rule, every ending and result on every size, and the
// kinds of bytes the table keeps in a name.
TEST(RecordedGames, CorpusCoversTheRuleTheEndingsAndTheNames) {
    std::set<std::string> seen;
    for (const CorpusGame& played : corpus_games(file_bytes(CORPUS))) {
        const RecordedGame& game = played.game;
        ASSERT_TRUE(played.verdict.legal) << game.first_line;
        const std::string size = "size " + std::to_string(game.size);
        const char* endings[] = {"column", "row", "finisher", "left"};
        seen.insert(size + " " + endings[static_cast<int>(played.verdict.ending)]);
        if (played.verdict.ending != GameEnding::LEFT) {
            const int32_t margin = played.verdict.points.player - played.verdict.points.computer;
            seen.insert(margin > 0 ? "won" : margin < 0 ? "lost" : "tie");
        }
        for (const char c : std::string(game.name, RECORDED_NAME_BYTES)) {
            const auto byte = static_cast<unsigned char>(c);
            seen.insert(byte < 0x20    ? "name control glyph"
                        : byte >= 0x80 ? "name high byte"
                        : byte == 0x7F ? "name house"
                                       : "name ascii");
            if (c == '?' || c == '"' || c == '\\') {
                seen.insert(std::string("name ") + c);
            }
        }
        if (trimmed_name(game) == "TI") {
            seen.insert("name default");
        }
        // The computer's steps, as the check plays the game again.
        Board board{};
        std::fill(std::begin(board.cells), std::end(board.cells), EMPTY_CELL);
        int32_t seed = game.seed;
        deal_board(board, game.size, seed);
        int32_t column = 1;
        int32_t player = 0;
        int32_t computer = 0;
        for (int32_t k = 0; k < game.line_count; ++k) {
            const TypedLine& line = game.lines[k];
            const int32_t entry =
                typed_entry(line.length > 0 ? line.bytes[0] : ' ', line.length > 1 ? line.bytes[1] : ' ');
            const int32_t row =
                entry == QUIT_ENTRY || entry == REFUSED_ENTRY ? 0 : find_in_column(board, Column{column}, entry);
            if (row == 0) {
                seen.insert("refused line");
                continue;
            }
            player += take_cell(board, row, column);
            if (line_exhausted(board, Row{row})) {
                break;
            }
            ComputerStage stage = ComputerStage::LEAD;
            const ComputerMove move = choose_computer_move(board, row, Points{player, computer}, stage);
            seen.insert("stage " + std::to_string(static_cast<int>(stage)));
            computer += take_cell(board, row, move.column);
            column = move.column;
        }
    }
    std::set<std::string> wanted = {
        "won",        "lost",   "tie",     "refused line", "name control glyph", "name high byte", "name ascii",
        "name house", "name ?", "name \"", "name \\",      "name default"};
    for (int32_t n = 6; n <= 9; ++n) {
        for (const char* ending : {"column", "row", "finisher", "left"}) {
            wanted.insert("size " + std::to_string(n) + " " + ending);
        }
    }
    for (int32_t stage = 0; stage <= static_cast<int>(ComputerStage::DEFAULT); ++stage) {
        wanted.insert("stage " + std::to_string(stage));
    }
    for (const std::string& feature : wanted) {
        EXPECT_EQ(seen.count(feature), 1u) << feature;
    }
}

// Each corpus game played live on its deal: --record writes its text; --replay of that
// record draws the live game's bytes from the deal to the result, and nothing between.
TEST(RecordedGames, LiveGamesRecordTheCorpusAndReplayTheirBytes) {
    const std::vector<CorpusGame> games = corpus_games(file_bytes(CORPUS));
    ASSERT_GE(games.size(), 20u);
    // What the replay writes before its games and after them: the same for every game,
    // but for the line advance still due after a result (none after a typed i).
    std::string head;
    std::map<bool, std::string> tails;
    std::string all_games;
    for (const CorpusGame& played : games) {
        const RecordedGame& game = played.game;
        SCOPED_TRACE("the game of line " + std::to_string(game.first_line));
        TempDir dir;
        std::string input =
            "\n"
            "a\n" +
            typed_name(game) + "\n";
        for (int32_t k = 0; k < game.line_count; ++k) {
            input += std::string(game.lines[k].bytes, static_cast<size_t>(game.lines[k].length)) + "\n";
        }
        if (!game.left) {
            input += "n\n\n";
        }
        const std::string deal = std::to_string(game.size) + ":" + std::to_string(game.seed);
        const Finished live =
            run_game(dir.path(), "--deal " + deal + " --record games.txt", start_clock(played), input);
        EXPECT_EQ(live.status, 0) << live.err;
        EXPECT_EQ(file_bytes(dir.path() + "/games.txt"), std::string(RECORDING_HEADER) + "\r\n" + recorded_text(game));

        // From the end of the name's echo to the replay question, or the echo of the i.
        const size_t name_end = live.out.find(NAME_PROMPT);
        ASSERT_NE(name_end, std::string::npos);
        const size_t start = live.out.find("\r\n", name_end) + 2;
        const std::string last_line(game.lines[game.line_count - 1].bytes,
                                    static_cast<size_t>(game.lines[game.line_count - 1].length));
        const size_t end =
            game.left ? live.out.rfind(last_line + "\r\n") + last_line.size() + 2 : live.out.find(REPLAY_QUESTION);
        ASSERT_NE(end, std::string::npos);
        const std::string segment = live.out.substr(start, end - start);

        const Finished replay = run_game(dir.path(), "--replay games.txt --speed 1000", "10:00:00", "");
        EXPECT_EQ(replay.status, 0) << replay.err;
        const size_t at = replay.out.find(segment);
        ASSERT_NE(at, std::string::npos) << "the replay does not draw the live game's bytes";
        if (tails.empty()) {
            head = replay.out.substr(0, at);
        }
        if (tails.count(game.left) == 0) {
            tails[game.left] = replay.out.substr(at + segment.size());
        }
        EXPECT_EQ(replay.out, head + segment + tails[game.left]);
        all_games += segment;
    }
    // The whole corpus replayed: the games one after the other, nothing between them.
    TempDir dir;
    const Finished replay = run_game(dir.path(), "--replay '" + CORPUS + "' --speed 1000", "10:00:00", "");
    EXPECT_EQ(replay.status, 0) << replay.err;
    ASSERT_EQ(tails.size(), 2u);
    EXPECT_EQ(tails[false], "\r\n" + tails[true]);
    EXPECT_EQ(replay.out, head + all_games + tails[games.back().game.left]);
}

}  // namespace

namespace {

const std::string GAME_TEXT = "game 1.0.0\nsize 6\nseed 0\nname \"Ana\"\nline \"-4\"\nline \"i\"\nleft\n";

TEST(RecordedGames, OptionsThatDoNotAgreeAreRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"--deal"},
        {"--deal", "6"},
        {"--deal", "5:1"},
        {"--deal", "10:1"},
        {"--deal", "6:60"},
        {"--deal", "6:1x"},
        {"--deal", ":1"},
        {"--deal", "6:"},
        {"--deal", "6:1", "--deal", "6:2"},
        {"--record", ""},
        {"--record", "a", "--record", "b"},
        {"--speed", "2"},
        {"--replay", "f", "--speed", "0"},
        {"--replay", "f", "--speed", "1001"},
        {"--replay", "f", "--record", "g"},
        {"--replay", "f", "--deal", "6:1"},
        {"--verify", "f", "--deal", "6:1"},
        {"--verify", "f", "--replay", "g"},
        {"--verify"},
        {"--record", "f", "--help"},
    };
    const Finished help = run_to_end({DUKALO_BINARY, "--help"});
    for (const std::vector<std::string>& args : refused) {
        std::vector<std::string> argv = {DUKALO_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const Finished run = run_to_end(argv);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, help.out);
    }
}

// --verify's status: 0 every game legal, 1 one is not (its line says why), 2 not a file
// of recorded games (standard error says where), the lines of the games before it kept.
TEST(RecordedGames, VerifyStatusSaysWhatTheFileIs) {
    TempDir dir;
    const std::string header = std::string(RECORDING_HEADER) + "\n";
    struct Case {
        std::string text;
        int status;
        std::string out;
        std::string err;
    };
    const std::string legal_line =
        "game=1 size=6 seed=0 name=\"Ana\" player=-4 computer=8 winner=none picks=1 "
        "end=left rank=-\n";
    const std::vector<Case> cases = {
        {header + GAME_TEXT + GAME_TEXT, 0, legal_line + "game=2" + legal_line.substr(6), ""},
        {header, 0, "", ""},
        {header + GAME_TEXT + "game 1\nsize 6\nseed 0\nname \"Bo\"\nline \"-4\"\nend 3\n", 1,
         legal_line + "game=2 size=6 seed=0 name=\"Bo\" illegal line=14 why=\"the game is not over: the player is to "
                      "pick\"\n",
         ""},
        {header + GAME_TEXT + "size 6\n", 2, legal_line, "dukalo: games.txt:9: expected \"game VERSION\"\n"},
        {"Hvala\n", 2, "", "dukalo: games.txt:1: no header line: not a file of recorded games\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put_file(dir.path() + "/games.txt", c.text);
        const Finished run = run_game(dir.path(), "--verify games.txt", "10:00:00", "");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    const Finished missing = run_to_end({DUKALO_BINARY, "--verify", dir.path() + "/none"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
    // A replay of what is not legal shows nothing, as the check says.
    put_file(dir.path() + "/games.txt", header + "game 1\nsize 6\nseed 0\nname \"Bo\"\nline \"-4\"\nend 3\n");
    const Finished replay = run_game(dir.path(), "--replay games.txt", "10:00:00", "");
    EXPECT_EQ(replay.status, 1);
    EXPECT_EQ(replay.out, "");
}

// --record appends whole games after what the file holds, a line end first where its
// last line lacks one; a file that is not of recorded games is left as it is.
TEST(RecordedGames, RecordAppendsAndLeavesOtherFilesAlone) {
    TempDir dir;
    const std::string old = std::string(RECORDING_HEADER) + "\r\n" + GAME_TEXT.substr(0, GAME_TEXT.size() - 1);
    put_file(dir.path() + "/games.txt", old);
    const std::string input = "\na\nBo\n-4\ni\n";
    const Finished run = run_game(dir.path(), "--deal 6:0 --record games.txt", "10:00:00", input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(file_bytes(dir.path() + "/games.txt"), old + "\r\n" + "game " + std::string(DUKALO_VERSION) +
                                                         "\r\nsize 6\r\nseed 0\r\nname "
                                                         "\"Bo\"\r\nline \"-4\"\r\nline \"i\"\r\nleft\r\n");
    const Finished verify = run_game(dir.path(), "--verify games.txt", "10:00:00", "");
    EXPECT_EQ(verify.status, 0) << verify.out;

    put_file(dir.path() + "/d&v.rez", "the table\r\n");
    const Finished refused = run_game(dir.path(), "--record 'd&v.rez'", "10:00:00", input);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(file_bytes(dir.path() + "/d&v.rez"), "the table\r\n");
}

// In a terminal the replay runs to its end by itself; a key pauses it, and i leaves it
// whether it runs or is paused; meanwhile the file is free for others.
TEST(RecordedGames, ReplayKeysPauseAndLeave) {
    TempDir dir;
    Options options;
    options.cwd = dir.path();
    options.env = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
    options.args = {"--replay", CORPUS, "--speed", "1000"};
    {
        Session session(DUKALO_BINARY, options);
        EXPECT_EQ(session.wait_exit(30000), 0);
        // The last game's name, on its last screens.
        EXPECT_NE(session.output().find("\xE2\x96\xBA\xE2\x97\x84"), std::string::npos);
    }
    options.args = {"--replay", CORPUS, "--speed", "2"};
    for (const std::string keys : {"i", " i", "xI"}) {
        SCOPED_TRACE(keys);
        Session session(DUKALO_BINARY, options);
        ASSERT_TRUE(session.wait_for_text("Biram:", 20000)) << session.screen().dump();
        // The replay holds no lock on its file between games' reads: a check gets in.
        EXPECT_EQ(run_to_end({DUKALO_BINARY, "--verify", CORPUS}, 10000).status, 0);
        session.send(keys);
        EXPECT_EQ(session.wait_exit(20000), 0);
        // Left within the first game: the second game's name never came.
        EXPECT_EQ(session.output().find("TI      :"), std::string::npos);
    }
}

// Every call of the store that a run with --record makes, failed in turn: the file keeps
// its old games, or holds them and the new one whole; a failure is reported (status 1),
// or, before the game, refused (status 2).
TEST(RecordedGames, AFailingStoreLeavesTheOldGamesOrTheNewOneWhole) {
    TempDir dir;
    const std::string old =
        std::string(RECORDING_HEADER) + "\r\ngame 1.0.0\r\nsize 6\r\nseed 0\r\nname \"Ana\"\r\nline \"i\"\r\nleft\r\n";
    const std::string input = "\na\nBo\n-4\ni\n";
    const std::string hooks = std::string(DUKALO_FAULT_HOOK) + ":" + DUKALO_CLOCK_HOOK;
    put_file(dir.path() + "/games.txt", old);
    const Finished clean = run_game(dir.path(), "--deal 6:0 --record games.txt", "10:00:00", input, hooks);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::string appended = file_bytes(dir.path() + "/games.txt");
    ASSERT_GT(appended.size(), old.size());
    ASSERT_EQ(appended.substr(0, old.size()), old);
    // How many calls of each kind a clean run makes: counted with the log.
    put_file(dir.path() + "/games.txt", old);
    ASSERT_EQ(run_game(dir.path(), "--deal 6:0 --record games.txt", "10:00:00", input,
                       hooks + "' DUKALO_FAULT_LOG='" + dir.path() + "/calls")
                  .status,
              0);
    std::map<std::string, int> counts;
    std::istringstream calls(file_bytes(dir.path() + "/calls"));
    for (std::string kind; std::getline(calls, kind);) {
        ++counts[kind];
    }
    int failed = 0;
    for (const char* kind : {"open", "mkstemp", "write", "read", "fsync", "rename", "link", "flock", "close"}) {
        for (int at = 1; at <= counts[kind]; ++at) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(at));
            put_file(dir.path() + "/games.txt", old);
            const Finished run =
                run_game(dir.path(), "--deal 6:0 --record games.txt", "10:00:00", input,
                         hooks + "' DUKALO_FAULT_CALL=" + kind + " DUKALO_FAULT_AT=" + std::to_string(at) +
                             " DUKALO_FAULT_ERRNO=" + std::to_string(EIO) + " DUKALO_FAULT_END='");
            const std::string after = file_bytes(dir.path() + "/games.txt");
            EXPECT_TRUE(after == old || after == appended) << after;
            // 2: the file could not be looked at before the game, which never began.
            EXPECT_TRUE(run.status == 0 || run.status == 1 || (run.status == 2 && run.out.empty())) << run.status;
            if (after == old && run.status == 0) {
                ADD_FAILURE() << "the game was lost in silence";
            }
            failed += run.status == 1 ? 1 : 0;
        }
    }
    EXPECT_GT(failed, 0);
}

// A recorded game, a replay and a check keep the house's rules: no heap, one write per
// update.
TEST(RecordedGames, RecordAndReplayWithoutHeapAndOneWritePerUpdate) {
    if (DUKALO_SANITIZED) {
        GTEST_SKIP() << "the sanitizers replace the allocator";
    }
    TempDir dir;
    const std::string input = "\na\nAna\n-4\n-5\n0\n1\n-6 ok\n-2\nn\n\n";
    const std::string hooks = std::string(DUKALO_COUNT_HOOK) + ":" + DUKALO_CLOCK_HOOK;
    for (const std::string& arguments : {std::string("--deal 6:0 --record games.txt"),
                                         std::string("--replay games.txt --speed 1000"), "--verify '" + CORPUS + "'"}) {
        SCOPED_TRACE(arguments);
        std::filesystem::remove(dir.path() + "/counts");
        const Finished run = run_game(dir.path(), arguments, "10:00:00", input,
                                      hooks + "' DUKALO_COUNT_FILE='" + dir.path() + "/counts");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string counts = file_bytes(dir.path() + "/counts");
        EXPECT_NE(counts.find("allocations 0\n"), std::string::npos) << counts;
        // The check writes its lines a buffer at a time, the corpus's in one write.
        EXPECT_NE(counts.find("most_writes_in_update 1\n"), std::string::npos) << counts;
    }
}

// Stopped and resumed as a shell's job, the replay takes its keys as pressed again.
TEST(RecordedGames, ReplayKeysAfterAStopAndAResume) {
    TempDir dir;
    Options options;
    options.cwd = dir.path();
    options.env = {{"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
    options.args = {"--replay", CORPUS, "--speed", "2"};
    options.job_control = true;
    Session session(DUKALO_BINARY, options);
    ASSERT_TRUE(session.wait_for_text("Biram:", 20000)) << session.screen().dump();
    session.send("\x1a");
    ASSERT_TRUE(session.wait_for_text("Stopped")) << session.screen().dump();
    session.type("fg");
    // Drawn again once it runs: then i, with no Enter, leaves.
    ASSERT_TRUE(session.wait_for_text("Biram:", 20000)) << session.screen().dump();
    session.send("i");
    EXPECT_EQ(session.wait_exit(20000), 0);
    EXPECT_EQ(session.output().find("TI      :"), std::string::npos);
}

}  // namespace
