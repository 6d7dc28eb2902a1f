// The Windows program under wine, driven from Linux: over pipes it gives the Linux
// program's bytes and screens, in a pseudo-terminal (wine's console) it plays a whole
// game, restores the console modes, takes typed text as code page 437, runs a command
// through COMSPEC and leaves normal attributes after Ctrl-C; a full disk keeps the old
// table. Wine's console re-renders the screen and counts escape-sequence bytes as
// columns near column 80, so screens are asserted on the pipes' byte stream and the
// console runs only on what the user reads off them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/files.hpp"
#include "harness/process.hpp"
#include "harness/pty.hpp"
#include "harness/reading_player.hpp"
#include "harness/screen.hpp"

extern char** environ;

namespace {

const std::string WINE_RUN = DUKALO_SOURCE_DIR "/tools/wine-run";
const std::string PREFIX = DUKALO_WINDOWS_BUILD "/wineprefix";
// DUKALO_EXE in the environment names another program to run (the release's).
const std::string EXE =
    std::getenv("DUKALO_EXE") != nullptr ? std::getenv("DUKALO_EXE") : DUKALO_WINDOWS_BUILD "/dukalo.exe";
const std::string PROBE = DUKALO_WINDOWS_BUILD "/console_probe.exe";
const std::string FILE_HELPER = DUKALO_WINDOWS_BUILD "/file_helper.exe";
const std::string CONFIG_SYS = PREFIX + "/drive_c/config.sys";

struct Ran {
    std::string out;
    std::string err;
    int status = -1;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Every run is in a Croatian locale unless it says otherwise: without one, the Windows
// program would take wine's interface language (English) where the Linux one is Croatian.
// Only the messages' locale: wine reads the terminal in LANG's character set, and a
// locale that the machine lacks would make that ASCII.
const Environment CROATIAN_LOCALE = {
    {"LANG", "C.UTF-8"}, {"LANGUAGE", ENV_UNSET}, {"LC_ALL", ENV_UNSET}, {"LC_MESSAGES", "hr_HR.UTF-8"}};

Environment with(Environment base, const Environment& changes) {
    base.insert(base.end(), changes.begin(), changes.end());
    return base;
}

// In the child of a fork: the program of argv run in cwd, with the test's environment
// changed as given.
[[noreturn]] void exec_in(const std::string& cwd, const Environment& changes, const std::vector<std::string>& argv) {
    if (chdir(cwd.c_str()) != 0) {
        _exit(126);
    }
    for (const auto& [name, value] : changes) {
        if (value == ENV_UNSET) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

// One run with the typed bytes as its whole input, its output and error output kept
// apart; the environment is the test's with the changes given.
Ran run_piped(const std::vector<std::string>& argv, const std::string& typed, const Environment& changes,
              const std::string& cwd) {
    int in[2];
    int out[2];
    int err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            close(fd);
        }
        exec_in(cwd, with(CROATIAN_LOCALE, changes), argv);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (write(in[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        ADD_FAILURE() << "input too long for the pipe";
    }
    close(in[1]);
    // Until the program has ended and its output is drained: a wineserver that the run
    // started lives on with the pipes inherited, so their end is not awaited.
    Ran ran;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int ready = poll(fds, 2, ended ? 0 : 50);
        for (pollfd& p : fds) {
            if (ready > 0 && p.fd >= 0 && (p.revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                const ssize_t got = read(p.fd, buffer, sizeof buffer);
                if (got <= 0) {
                    close(p.fd);
                    p.fd = -1;
                } else {
                    (&p == &fds[0] ? ran.out : ran.err).append(buffer, static_cast<size_t>(got));
                }
            }
        }
        if (ended && ready <= 0) {
            break;
        }
        if (!ended && waitpid(child, &status, WNOHANG) == child) {
            ended = true;
        }
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ended = true;
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

Ran run_windows(const std::string& typed, const Environment& changes, const std::string& cwd,
                const std::string& program = EXE, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {WINE_RUN, PREFIX, program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_piped(argv, typed, changes, cwd);
}

Ran run_linux(const std::string& typed, const Environment& changes, const std::string& cwd) {
    return run_piped({DUKALO_BINARY}, typed, changes, cwd);
}

std::string visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
    }
    return out;
}

struct SameBytesCase {
    const char* what;
    std::string typed;
    Environment environment;
    // The configuration file, "" for none: "c:\config.sys" in the Linux program's
    // directory, C:\CONFIG.SYS of the private wine prefix for the Windows program.
    std::string config_sys;
};

// Up to the first screen that depends on the clock (the deal), the two programs write
// the same bytes, report the same errors and end with the same status.
TEST(WindowsProgram, PipedRunsGiveTheLinuxProgramsBytes) {
    // Wine names its own interpreter in COMSPEC whatever Linux says, so no line typed
    // at a pause here is long enough to run.
    const Environment terminal = {{"TERM", "xterm"}};
    const Environment no_terminal = {{"TERM", ENV_UNSET}};
    const SameBytesCase cases[] = {
        {"title, menu, leave", "\ni\n", terminal, ""},
        {"refused menu answers", "\nx\n\ne\nI\ni\n", terminal, ""},
        {"one character at the pause", "x\ni\n", terminal, ""},
        {"end of input at the name", "\na\n", terminal, ""},
        {"end of input at once", "", terminal, ""},
        {"no driver file", "\ni\n", no_terminal, ""},
        {"driver file without the driver", "\ni\n", no_terminal, "FILES=20\r\nREM DEVICE=ANSI.SYS\r\n"},
        {"driver file naming the driver", "\ni\n", no_terminal, "FILES=20\r\nDEVICE=C:\\DOS\\ANSI.SYS\r\n"},
        {"English: title, menu, leave by q", "\nq\n",
         with(terminal, {{"LC_MESSAGES", ENV_UNSET}, {"LANG", "en_US.UTF-8"}}), ""},
        {"English by LANGUAGE: refused answers, leave by Q", "\nx\ne\nQ\n",
         with(terminal, {{"LANGUAGE", "en"}, {"LANG", "hr_HR.UTF-8"}}), ""},
        {"English refusal without the driver", "\ni\n", with(no_terminal, {{"LC_ALL", "en_GB.UTF-8"}}), ""},
        {"Croatian in the C locale, LANGUAGE ignored", "\ni\n", with(terminal, {{"LANGUAGE", "en"}, {"LANG", "C"}}),
         ""},
    };
    for (const SameBytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir linux_dir;
        TempDir windows_dir;
        std::filesystem::remove(CONFIG_SYS);
        if (!c.config_sys.empty()) {
            put_file(linux_dir.path() + "/c:\\config.sys", c.config_sys);
            put_file(CONFIG_SYS, c.config_sys);
        }
        const Ran linux_run = run_linux(c.typed, c.environment, linux_dir.path());
        const Ran windows_run = run_windows(c.typed, c.environment, windows_dir.path());
        std::filesystem::remove(CONFIG_SYS);
        EXPECT_FALSE(linux_run.out.empty());
        EXPECT_EQ(visible(windows_run.out), visible(linux_run.out));
        // After the PC's refusal Linux alone adds its advice (a terminal emulator).
        std::string linux_err = linux_run.err;
        const std::string advice = "\nStart dukalo in a terminal emulator (such as xterm): it sets TERM to its name.";
        if (linux_err.size() >= advice.size() &&
            linux_err.compare(linux_err.size() - advice.size(), advice.size(), advice) == 0) {
            linux_err.resize(linux_err.size() - advice.size());
        }
        EXPECT_EQ(windows_run.err, linux_err);
        EXPECT_EQ(windows_run.status, linux_run.status);
    }
}

// With no locale variable the Windows program speaks the user's interface language:
// wine's, English, where the Linux program stays Croatian.
TEST(WindowsProgram, InterfaceLanguageWithoutLocaleVariables) {
    TempDir dir;
    const Environment no_locale = {{"TERM", "xterm"}, {"LANG", ENV_UNSET}, {"LC_MESSAGES", ENV_UNSET}};
    const Ran windows_run = run_windows("\ni\n", no_locale, dir.path());
    EXPECT_NE(windows_run.out.find("   Press ENTER ..."), std::string::npos) << visible(windows_run.out);
    EXPECT_NE(windows_run.out.find("Thanks for the game and goodbye !"), std::string::npos);
    const Ran linux_run = run_linux("\ni\n", no_locale, dir.path());
    EXPECT_NE(linux_run.out.find("   Pritisni ENTER ..."), std::string::npos) << visible(linux_run.out);
    const Ran croatian = run_windows("\ni\n", with(no_locale, {{"LANGUAGE", "hr"}}), dir.path());
    EXPECT_EQ(visible(croatian.out), visible(linux_run.out));
}

// The screens of the Windows program as a terminal shows its byte stream.
TEST(WindowsProgram, PipedScreensRenderAsOnLinux) {
    TempDir dir;
    const Ran ran = run_windows("\n", {{"TERM", "xterm"}}, dir.path());
    Screen menu(25, 80);
    menu.feed(ran.out);
    EXPECT_TRUE(menu.contains("a) 6x6")) << menu.dump();
    EXPECT_TRUE(menu.contains("d) 9x9")) << menu.dump();
    EXPECT_EQ(menu.cursor_row(), 20);
    EXPECT_EQ(menu.cursor_col(), 8);
}

// A persistent pseudo-terminal run of the Windows program (or of the probe around it).
Options console_options(const std::string& cwd, const std::vector<std::string>& args, const Environment& env = {}) {
    Options options;
    options.cwd = cwd;
    options.args = {PREFIX};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = with(CROATIAN_LOCALE, env);
    return options;
}

// Wine's console puts the terminal in raw mode when the program first reads; a line
// typed before that would come in with its Enter turned into a line feed, which the
// console does not take for Enter. So each prompt is also waited for in raw mode.
bool wait_for_prompt(Session& session, const std::string& text, int timeout_ms = 20000) {
    return session.wait_for_text(text, timeout_ms) && session.wait_for_keys_taken_raw(timeout_ms);
}

// The highlighted column of the player view, 0 when none.
int active_column(const Screen& screen, int n) {
    for (int j = 1; j <= n; ++j) {
        if (screen.cell(3, 4 * j - 3).bg == 6) {
            return j;
        }
    }
    return 0;
}

std::vector<int> column_numbers(const Screen& screen, int n, int j) {
    std::vector<int> numbers;
    for (int i = 1; i <= n; ++i) {
        const std::string text = screen.text(2 * i + 1, 4 * j - 3, 2);
        if (text != "  ") {
            numbers.push_back(std::stoi(text));
        }
    }
    return numbers;
}

// The board's cells that show a number: fewer once a pick is taken.
int numbers_shown(const Screen& screen, int n) {
    int shown = 0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            shown += screen.text(2 * i + 1, 4 * j - 3, 2) != "  " ? 1 : 0;
        }
    }
    return shown;
}

bool at_move_prompt(const Screen& screen) {
    return screen.cursor_row() == 22 && screen.cursor_col() == 4 && screen.text(22, 3, 1) == ">";
}

// What the whole game waits for, in one language.
struct GameTexts {
    Environment env;
    std::string title_pause;
    std::string name_prompt;
    std::string replay;
    std::string replay_answer;
    std::string scores_pause;
    std::string goodbye;
};

void play_whole_game_in_a_console(const GameTexts& texts) {
    TempDir dir;
    Session session(WINE_RUN, console_options(dir.path(), {EXE}, texts.env));
    ASSERT_TRUE(wait_for_prompt(session, texts.title_pause)) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    session.type("a");
    ASSERT_TRUE(wait_for_prompt(session, texts.name_prompt)) << session.screen().dump();
    // ü, ♥ and €: the first two have code page 437 forms (0x81, 0x03), the euro has none.
    session.type("\xC3\xBC\xE2\x99\xA5\xE2\x82\xAC");
    bool named = false;
    int picks = 0;
    for (;;) {
        const bool waiting =
            session.wait_for([&](const Screen& s) { return at_move_prompt(s) || s.contains(texts.replay); }, 30000);
        ASSERT_TRUE(waiting) << session.screen().dump();
        if (session.screen().contains(texts.replay)) {
            break;
        }
        if (!named) {
            EXPECT_EQ(session.screen().text(1, 1, 3), "\xC3\xBC\xE2\x99\xA5?") << session.screen().dump();
            named = true;
        }
        const int column = active_column(session.screen(), 6);
        const std::vector<int> numbers = column_numbers(session.screen(), 6, column);
        ASSERT_FALSE(numbers.empty()) << session.screen().dump();
        const int shown = numbers_shown(session.screen(), 6);
        session.type(std::to_string(numbers[static_cast<size_t>(picks) % numbers.size()]));
        ++picks;
        // The same screen must not be answered twice: the prompt goes with the echo, and a
        // prompt drawn again at once (the screens read together) has a board without the pick.
        ASSERT_TRUE(
            session.wait_for([&](const Screen& s) { return !at_move_prompt(s) || numbers_shown(s, 6) < shown; }, 30000))
            << session.screen().dump();
    }
    EXPECT_GT(picks, 0);
    session.type(texts.replay_answer);
    // The table scrolls in wine's console (its column count), so its bottom half is looked for.
    ASSERT_TRUE(wait_for_prompt(session, "20.    T&K")) << session.screen().dump();
    ASSERT_TRUE(wait_for_prompt(session, texts.scores_pause)) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(session.wait_for_text(texts.goodbye, 20000)) << session.screen().dump();
    EXPECT_EQ(session.wait_exit(20000), 0);
    const std::string table = file_bytes(dir.path() + "/d&v.rez");
    EXPECT_TRUE(table.size() == 1829 || table.size() == 1851) << table.size();
    if (table.find("\x81\x03?") != std::string::npos) {
        SUCCEED() << "the win is in the table under the code page 437 name";
    }
}

// Wine's console, in a terminal too, keeps the escape sequences in its cells as text
// (it passes them on to the terminal as well, and counts them as columns): the game
// draws through the console's cells, which wine shows on the terminal.
TEST(WindowsProgramInAConsole, WholeGameReachesTheExitScreenWithTheFileWritten) {
    play_whole_game_in_a_console(
        {{}, "Pritisni ENTER", "ime, molim", "Jos jednom", "n", "Pritisni ENTER", "Hvala na igri"});
}

// In English (the table's own texts stay the PC's), left at the replay question by
// the Croatian n that English shares.
TEST(WindowsProgramInAConsole, WholeGameInEnglish) {
    play_whole_game_in_a_console({{{"LC_MESSAGES", "en_US.UTF-8"}},
                                  "Press ENTER",
                                  "name, please",
                                  "Again (y/n) ?",
                                  "n",
                                  "Press ENTER",
                                  "Thanks for the game"});
}

// Keys typed while the computer moves wait unseen, as on the PC, and show in the next
// read's entry, where Enter submits them (not a pick: the entry is asked again).
TEST(WindowsProgramInAConsole, KeysTypedDuringTheComputersTurnShowInTheNextEntry) {
    TempDir dir;
    Session session(WINE_RUN, console_options(dir.path(), {EXE}));
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER")) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    session.type("a");
    ASSERT_TRUE(wait_for_prompt(session, "ime, molim")) << session.screen().dump();
    session.type("Ana");
    ASSERT_TRUE(session.wait_for(at_move_prompt, 30000)) << session.screen().dump();
    session.type(std::to_string(column_numbers(session.screen(), 6, active_column(session.screen(), 6))[0]));
    ASSERT_TRUE(session.wait_for_text("Biram:", 10000)) << session.screen().dump();
    session.send("xy");
    const auto typed_ahead = [](const Screen& s) { return s.text(22, 3, 3) == ">xy" && s.cursor_col() == 6; };
    ASSERT_TRUE(session.wait_for(typed_ahead, 20000)) << session.screen().dump();
    EXPECT_EQ(session.screen().text(22, 16, 15), std::string(15, ' ')) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(session.wait_for([](const Screen& s) { return at_move_prompt(s) && s.text(22, 4, 2) == "  "; }, 20000))
        << session.screen().dump();
}

struct Modes {
    std::string before;
    std::string after;
    std::string exit;
};

// The probe's report: "before IN OUT after IN OUT exit CODE".
Modes probe_report(const Screen& screen) {
    for (int row = 1; row <= screen.rows(); ++row) {
        const std::string text = screen.row_text(row);
        const size_t at = text.find("before ");
        if (at != std::string::npos) {
            char in_before[16], out_before[16], in_after[16], out_after[16], code[16];
            if (std::sscanf(text.c_str() + at, "before %15s %15s after %15s %15s exit %15s", in_before, out_before,
                            in_after, out_after, code) == 5) {
                return {std::string(in_before) + " " + out_before, std::string(in_after) + " " + out_after, code};
            }
        }
    }
    return {};
}

// A replay in the console: the keys come as they are pressed (no Enter), and i leaves it
// at once, paused or not.
TEST(WindowsProgramInAConsole, ReplayLeavesWithI) {
    TempDir dir;
    put_file(dir.path() + "/games.txt", file_bytes(DUKALO_SOURCE_DIR "/tests/games/corpus.txt"));
    Session session(WINE_RUN, console_options(dir.path(), {EXE, "--replay", "games.txt", "--speed", "2"}));
    ASSERT_TRUE(session.wait_for_text("Biram:", 30000)) << session.screen().dump();
    session.send(" ");
    session.send("i");
    EXPECT_EQ(session.wait_exit(30000), 0);
    // Left within the first game (Ana's): the second game's name never came.
    EXPECT_FALSE(session.screen().contains("TI      :")) << session.screen().dump();
}

TEST(WindowsProgramInAConsole, ConsoleModesComeBackAtTheEnd) {
    TempDir dir;
    Session session(WINE_RUN, console_options(dir.path(), {PROBE, EXE}));
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER")) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    session.type("i");
    ASSERT_TRUE(session.wait_for_text("normal", 20000)) << session.screen().dump();
    const Modes modes = probe_report(session.screen());
    EXPECT_FALSE(modes.before.empty()) << session.screen().dump();
    EXPECT_EQ(modes.after, modes.before);
    EXPECT_EQ(modes.exit, "0");
    EXPECT_EQ(session.wait_exit(10000), 0);
}

// Ctrl-C at the name prompt, where the field stands in reverse video: the game ends as a
// console program ends on Ctrl-C, with the modes back and the attributes normal.
TEST(WindowsProgramInAConsole, ControlCLeavesNormalAttributesAndTheModes) {
    TempDir dir;
    Session session(WINE_RUN, console_options(dir.path(), {PROBE, EXE}));
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER")) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    session.type("a");
    ASSERT_TRUE(wait_for_prompt(session, "ime, molim")) << session.screen().dump();
    session.send("\x03");
    ASSERT_TRUE(session.wait_for_text("normal", 20000)) << session.screen().dump();
    const Modes modes = probe_report(session.screen());
    EXPECT_EQ(modes.after, modes.before);
    EXPECT_EQ(modes.exit, "c000013a");
    int row = 1;
    while (row < 25 && session.screen().row_text(row).find("normal") == std::string::npos) {
        ++row;
    }
    const Cell after = session.screen().cell(row, 1);
    EXPECT_FALSE(after.reverse || after.blink || after.conceal || after.bold) << session.screen().dump();
    EXPECT_EQ(after.fg, -1);
    EXPECT_EQ(after.bg, -1);
}

// Ctrl-C with a long way out: a window taller than 25 rows and the 40-column menu at
// double width. Wine's console keeps the bytes of the row marks in its cells as text and
// draws them out again (its colours then are its own), so the text is checked where it
// ends: its last sequence reaches the terminal whole, only a line end after it, and the
// probe's report follows whole at the start of a line. The bytes themselves are checked
// by the Linux program's way-out test, which shares the text.
TEST(WindowsProgramInAConsole, ControlCAtDoubleWidthInATallWindowLeavesTheWholeWayOut) {
    TempDir dir;
    Options options = console_options(dir.path(), {PROBE, EXE}, {{"DUKALO_40COL", "1"}});
    options.rows = 30;
    Session session(WINE_RUN, options);
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER")) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    const size_t menu = session.output().size();
    session.send("\x03");
    ASSERT_TRUE(session.wait_for_text("normal", 20000)) << session.screen().dump();
    const std::string& out = session.output();
    const size_t report = out.rfind("before ");
    ASSERT_NE(report, std::string::npos);
    ASSERT_GT(report, menu);
    const std::string way_out = out.substr(menu, report - menu);
    // Wine's console is drawn through its cells (see the whole game above): they keep
    // their own attributes and widths, and the way out is a line end, with no sequence
    // but wine's own drawing of the cursor.
    EXPECT_TRUE(std::regex_search(way_out, std::regex("^(\r|\n|\x1b\\[\\?25[hl]|\x1b\\[[0-9;]*H)*$")))
        << visible(way_out);
    EXPECT_EQ(probe_report(session.screen()).exit, "c000013a") << session.screen().dump();
    int row = 1;
    while (row < 30 && session.screen().row_text(row).find("before ") == std::string::npos) {
        ++row;
    }
    EXPECT_EQ(session.screen().text(row, 1, 7), "before ") << session.screen().dump();
}

TEST(WindowsProgramInAConsole, CommandAtThePauseRunsAndTheGameGoesOn) {
    TempDir dir;
    // COMSPEC is wine's own cmd.exe.
    Session session(WINE_RUN, console_options(dir.path(), {EXE}));
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER")) << session.screen().dump();
    session.type("echo hi>mark.txt");
    ASSERT_TRUE(wait_for_prompt(session, "d) 9x9")) << session.screen().dump();
    EXPECT_EQ(file_bytes(dir.path() + "/mark.txt"), "hi\r\n");
    session.type("i");
    EXPECT_EQ(session.wait_exit(20000), 0);
}

// The disk seen as full: writes past the size limit fail (wine reports them as a
// general failure, a real disk as ERROR_DISK_FULL). The win ends with the error
// report and the old table stays whole, with no temporary beside it.
TEST(WindowsProgram, FullDiskKeepsTheOldTable) {
    TempDir dir;
    // The table of one win, as the game writes it.
    const Ran created = run_windows("", {}, dir.path(), FILE_HELPER, {"game", "-", "50", "ANA"});
    ASSERT_EQ(created.status, 0) << created.err;
    const std::string table = file_bytes(dir.path() + "/d&v.rez");
    ASSERT_EQ(table.size(), 1851u);
    // The wineserver must not run under the limit: the one the tests share is up.
    for (const int blocks : {0, 1}) {
        SCOPED_TRACE(blocks);
        const std::string limited = "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"";
        const Ran full = run_piped(
            {"/bin/bash", "-c", limited, WINE_RUN, PREFIX, FILE_HELPER, "game", "-", "60", "IVA"}, "", {}, dir.path());
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find("run-time error F"), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("WRITE(d&v.rez)"), std::string::npos) << full.err;
        EXPECT_EQ(file_bytes(dir.path() + "/d&v.rez"), table);
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::set<std::string>{"d&v.rez"});
    }
}

// A run over pipes that is typed at as it goes: the reading player's carrier for the
// Windows program, whose bytes then reach it unchanged.
class PipedRun {
public:
    PipedRun(const std::vector<std::string>& argv, const std::string& cwd) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (int fd : {in[0], in[1], out[0], out[1]}) {
                close(fd);
            }
            exec_in(cwd, CROATIAN_LOCALE, argv);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~PipedRun() {
        if (in_ >= 0) {
            close(in_);
        }
        if (out_ >= 0) {
            close(out_);
        }
        if (child_ > 0 && !reaped_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    PipedRun(const PipedRun&) = delete;
    PipedRun& operator=(const PipedRun&) = delete;

    const std::string& output() const { return output_; }
    void type(const std::string& line) {
        const std::string typed = line + "\r\n";
        if (write(in_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
            ADD_FAILURE() << "the typing did not reach the program";
        }
    }
    // Until the output so far satisfies the predicate.
    template <typename Predicate>
    bool wait_for(Predicate predicate, int timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (predicate(0)) {
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) {
                return false;
            }
            pollfd ready{out_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
                char buffer[4096];
                const ssize_t got = read(out_, buffer, sizeof buffer);
                if (got <= 0) {
                    close(out_);
                    out_ = -1;
                } else {
                    output_.append(buffer, static_cast<size_t>(got));
                }
            }
        }
    }
    int wait_exit() {
        close(in_);
        in_ = -1;
        // The wineserver may keep the output open: the program's own end is awaited.
        const int status = wait_for_child(child_, 30000);
        reaped_ = true;
        return status;
    }

private:
    pid_t child_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string output_;
    bool reaped_ = false;
};

// The reader's lines of the Windows program, heard by the reading player over the pipes:
// every size, the keys, a refused entry, the replay and the table of
// the file; the lines plain, CR LF, no wider than 40 where the typing ends them.
TEST(WindowsProgram, ReaderLinesPlayedByEar) {
    TempDir dir;
    PipedRun run({WINE_RUN, PREFIX, EXE, "--reader"}, dir.path());
    // Short games past the first: each of the computer's picks waits one to two seconds.
    ReadingPlayer player({
        {'a', "Slijepi", greedy, true, true},
        {'b', "Uho", first_number, false, true},
        {'c', "Sluh", first_number, false, false},
        {'d', "Brajica", first_number, false, false},
    });
    // The waits are the game's own, of one to two seconds a computer's pick.
    ASSERT_TRUE(play_by_ear(run, player, 60000)) << visible(run.output());
    EXPECT_EQ(run.wait_exit(), 0);
    for (const std::string& puzzle : player.puzzles()) {
        ADD_FAILURE() << puzzle;
    }
    ASSERT_EQ(player.games().size(), 4u);
    int wins = 0;
    int losses = 0;
    for (const HeardGame& game : player.games()) {
        SCOPED_TRACE("the " + std::to_string(game.n) + " x " + std::to_string(game.n) + " game");
        EXPECT_EQ(check_against_rules(game), "");
        wins += game.winner > 0 ? 1 : 0;
        losses += game.winner < 0 ? 1 : 0;
    }
    EXPECT_EQ(check_table_against_file(player.games().back().table, file_bytes(dir.path() + "/d&v.rez")), "");
    // Over pipes nothing echoes the typing, which on a console ends the question's line.
    EXPECT_EQ(check_reader_form(run.output(), "\r\n", 1000), "");
    for (const std::string& line : player.lines()) {
        EXPECT_LE(line.size(), 40u) << line;
    }
    EXPECT_TRUE(player.said_goodbye());
    RecordProperty("wins", wins);
    RecordProperty("losses", losses);
}

// The reader's lines before the deal are the Linux program's bytes, with no driver file
// and no terminal named: the lines need neither.
TEST(WindowsProgram, ReaderLinesAreTheLinuxProgramsBytes) {
    const std::string typed = "?\n\nx\n?\ni\n";
    const Environment no_terminal = {{"TERM", ENV_UNSET}};
    TempDir linux_dir;
    TempDir windows_dir;
    std::filesystem::remove(CONFIG_SYS);
    const Ran linux_run = run_piped({DUKALO_BINARY, "--reader"}, typed, no_terminal, linux_dir.path());
    const Ran windows_run = run_windows(typed, no_terminal, windows_dir.path(), EXE, {"--reader"});
    EXPECT_NE(linux_run.out.find("Izaberi velicinu polja: "), std::string::npos) << linux_run.out;
    EXPECT_EQ(windows_run.out, linux_run.out);
    EXPECT_EQ(windows_run.status, 0);
    EXPECT_EQ(linux_run.status, 0);
}

// Recorded games: --verify of the corpus, and of files that are not legal or not recorded
// games, gives the Linux program's lines and status; the replay of the corpus its bytes; a
// game the Windows program records on a chosen deal verifies on Linux as the Linux
// program's own record of it does.
TEST(WindowsProgram, RecordedGamesAgreeWithLinux) {
    const std::string corpus = file_bytes(DUKALO_SOURCE_DIR "/tests/games/corpus.txt");
    const std::string header = "dukalo recorded games 1\r\n";
    const std::string bad_game = "game 1\r\nsize 6\r\nseed 0\r\nname \"Bo\"\r\nline \"-4\"\r\nend 3\r\n";
    const std::vector<std::pair<std::string, std::string>> files = {{"corpus", corpus},
                                                                    {"illegal", corpus + bad_game},
                                                                    {"not recorded", "Hvala\r\n"},
                                                                    {"broken", header + "game 1\r\nsize x\r\n"}};
    const Environment terminal = {{"TERM", "xterm"}};
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        TempDir linux_dir;
        TempDir windows_dir;
        put_file(linux_dir.path() + "/games.txt", text);
        put_file(windows_dir.path() + "/games.txt", text);
        const Ran linux_run = run_piped({DUKALO_BINARY, "--verify", "games.txt"}, "", terminal, linux_dir.path());
        const Ran windows_run = run_windows("", terminal, windows_dir.path(), EXE, {"--verify", "games.txt"});
        EXPECT_EQ(windows_run.out, linux_run.out);
        EXPECT_EQ(windows_run.err, linux_run.err);
        EXPECT_EQ(windows_run.status, linux_run.status);
        if (what == "corpus") {
            EXPECT_EQ(windows_run.status, 0);
            EXPECT_EQ(windows_run.out, file_bytes(DUKALO_SOURCE_DIR "/tests/games/corpus.verified"));
        }
    }

    TempDir linux_dir;
    TempDir windows_dir;
    put_file(linux_dir.path() + "/games.txt", corpus);
    put_file(windows_dir.path() + "/games.txt", corpus);
    const std::vector<std::string> replay = {"--replay", "games.txt", "--speed", "1000"};
    std::vector<std::string> linux_argv = {DUKALO_BINARY};
    linux_argv.insert(linux_argv.end(), replay.begin(), replay.end());
    const Ran linux_replay = run_piped(linux_argv, "", terminal, linux_dir.path());
    const Ran windows_replay = run_windows("", terminal, windows_dir.path(), EXE, replay);
    EXPECT_EQ(linux_replay.status, 0);
    EXPECT_GT(linux_replay.out.size(), corpus.size());
    EXPECT_EQ(visible(windows_replay.out), visible(linux_replay.out));
    EXPECT_EQ(windows_replay.status, linux_replay.status);

    // Title, menu, name, three refused lines and picks, then i: the same record but the version.
    const std::string typed = "\na\nIva\nx\n\n-9\n2\ni\n";
    const std::vector<std::string> record = {"--deal", "7:3", "--record", "new.txt"};
    std::vector<std::string> linux_record = {DUKALO_BINARY};
    linux_record.insert(linux_record.end(), record.begin(), record.end());
    EXPECT_EQ(run_piped(linux_record, typed, terminal, linux_dir.path()).status, 0);
    EXPECT_EQ(run_windows(typed, terminal, windows_dir.path(), EXE, record).status, 0);
    const std::string recorded = file_bytes(windows_dir.path() + "/new.txt");
    EXPECT_EQ(recorded, file_bytes(linux_dir.path() + "/new.txt"));
    const Ran verified = run_piped({DUKALO_BINARY, "--verify", "new.txt"}, "", terminal, windows_dir.path());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("name=\"Iva\""), std::string::npos) << verified.out;
}

// A table reached through a symbolic link (made on the file system below wine, which
// shows it to the program as a plain file): the win goes into the file the link names,
// the link stays a link, and no temporary is left on either side.
TEST(WindowsProgram, TableThroughASymbolicLinkIsTheLinkedFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/kept");
    std::filesystem::create_directory(dir.path() + "/play");
    const Ran first = run_windows("", {}, dir.path() + "/kept", FILE_HELPER, {"game", "-", "50", "ANA"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string table = file_bytes(dir.path() + "/kept/d&v.rez");
    std::filesystem::create_symlink("../kept/d&v.rez", dir.path() + "/play/d&v.rez");
    const Ran second = run_windows("", {}, dir.path() + "/play", FILE_HELPER, {"game", "-", "60", "IVA"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/play/d&v.rez"));
    const std::string kept = file_bytes(dir.path() + "/kept/d&v.rez");
    EXPECT_NE(kept, table);
    EXPECT_NE(kept.find("IVA"), std::string::npos);
    for (const char* folder : {"/kept", "/play"}) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path() + folder)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::set<std::string>{"d&v.rez"}) << folder;
    }
}

// In wine's console the reader's lines stand one under another, the typing after each
// question, with no driver file and no terminal named.
TEST(WindowsProgramInAConsole, ReaderLinesStandInTheConsole) {
    TempDir dir;
    std::filesystem::remove(CONFIG_SYS);
    Session session(WINE_RUN, console_options(dir.path(), {EXE, "--reader"}, {{"TERM", ENV_UNSET}}));
    ASSERT_TRUE(wait_for_prompt(session, "Pritisni ENTER ...")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("Dukalo i Ventir, igra za citac.")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("Pravila igre:")) << session.screen().dump();
    session.type("");
    ASSERT_TRUE(wait_for_prompt(session, "Izaberi velicinu polja:")) << session.screen().dump();
    EXPECT_TRUE(session.screen().contains("d 9 x 9,")) << session.screen().dump();
    session.type("i");
    ASSERT_TRUE(wait_for_prompt(session, "Special thanks to Lucija Horat !")) << session.screen().dump();
    EXPECT_EQ(session.wait_exit(20000), 0);
    const int row = session.screen().cursor_row();
    EXPECT_EQ(session.screen().row_text(row - 2).rfind("Hvala na igri i dovidjenja !", 0), 0u)
        << session.screen().dump();
}

// ---- Wine's console window, which accepts escape processing but shows the sequences ----

// An X server of the test's own (Xvfb), for wine's console window; ended with the test.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(ready) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes its display's number once it takes connections.
        std::string number;
        char byte = 0;
        pollfd wait{ready[0], POLLIN, 0};
        while (poll(&wait, 1, 20000) > 0 && read(ready[0], &byte, 1) == 1 && byte != '\n') {
            number += byte;
        }
        close(ready[0]);
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

std::string windows_path(const std::string& path) {
    std::string converted = "Z:" + path;
    for (char& c : converted) {
        c = c == '/' ? '\\' : c;
    }
    return converted;
}

struct WindowScreen {
    std::vector<std::string> rows;        // 25, as UTF-8
    std::vector<std::string> attributes;  // 25, two hex digits a cell
};

// The screens console_window wrote, and its last line.
std::vector<WindowScreen> window_screens(const std::string& report, std::string& last) {
    std::vector<WindowScreen> screens;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end = report.find('\n'); end != std::string::npos; at = end + 1, end = report.find('\n', at)) {
        lines.push_back(report.substr(at, end - at));
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k] == "screen" && k + 50 < lines.size()) {
            WindowScreen screen;
            screen.rows.assign(lines.begin() + static_cast<long>(k) + 1, lines.begin() + static_cast<long>(k) + 26);
            screen.attributes.assign(lines.begin() + static_cast<long>(k) + 26,
                                     lines.begin() + static_cast<long>(k) + 51);
            screens.push_back(screen);
            k += 50;
        } else {
            last = lines[k];
        }
    }
    return screens;
}

// In wine's console window (wine start, as a double click opens it) the console takes the
// escape-processing mode but shows the sequences as text: the game draws through the
// console's cells, read back here through the same interface.
TEST(WindowsProgramInAConsoleWindow, DrawsThroughTheConsolesCells) {
    VirtualDisplay display;
    if (display.name().empty()) {
        GTEST_SKIP() << "no Xvfb for wine's console window";
    }
    // A prefix of its own, whose desktop is on this display (the shared one has none).
    const std::string prefix = DUKALO_WINDOWS_BUILD "/wineprefix-window";
    TempDir dir;
    const std::string report = dir.path() + "/screens.txt";
    const Environment shown = {{"DUKALO_WINE_DISPLAY", display.name()}};
    const Ran ran =
        run_piped({WINE_RUN, prefix, "start", "/wait", "/unix", DUKALO_WINDOWS_BUILD "/console_window.exe",
                   windows_path(report), windows_path(EXE), "Pritisni ENTER=", "d) 9x9=a", "ime, molim=Ana", "JA:=i"},
                  "", shown, dir.path());
    (void)run_piped({WINE_RUN, prefix, "-k"}, "", shown, dir.path());
    std::string last;
    const std::vector<WindowScreen> screens = window_screens(file_bytes(report), last);
    EXPECT_EQ(last, "exit 0") << ran.err;
    ASSERT_EQ(screens.size(), 5u) << file_bytes(report);
    const auto holds = [](const WindowScreen& screen, const std::string& text) {
        for (const std::string& row : screen.rows) {
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    for (const WindowScreen& screen : screens) {
        // No sequence shown as text: ESC, or what follows it.
        EXPECT_FALSE(holds(screen, "\x1b") || holds(screen, "[0m") || holds(screen, "[2J") || holds(screen, "[="))
            << [&] {
                   std::string rows;
                   for (const std::string& row : screen.rows) rows += row + "\n";
                   return rows;
               }();
    }
    EXPECT_TRUE(holds(screens[0], "D U K A L O   I   V E N T I R"));
    EXPECT_TRUE(holds(screens[1], "Izaberi velicinu polja:"));
    // The board: its frame in the PC's glyphs, column 1 highlighted blue on cyan (0x31).
    const WindowScreen& board = screens[3];
    EXPECT_TRUE(holds(board, "JA:"));
    EXPECT_TRUE(holds(board, "\xE2\x95\x90")) << "no ═ on the board";
    EXPECT_EQ(board.attributes[2].substr(0, 4), "3131") << board.rows[2];
    const WindowScreen& exit_screen = screens[4];
    EXPECT_EQ(exit_screen.rows[1].substr(0, 28), "Hvala na igri i dovidjenja !");
    EXPECT_EQ(exit_screen.rows[2].substr(0, 32), "Special thanks to Lucija Horat !");
}

}  // namespace
