// Every system call of the score table's store made to fail, one at a time, with each
// error it can give: the real binary plays a scripted game (tests/hooks/clock_hook.cpp
// gives it the clock and the typed lines, so a game takes no time), and
// tests/hooks/fault_hook.cpp fails the Nth call of one kind, for every N the game makes.
// A run must end with the old table or the new one, byte for byte; a win is either kept
// or reported with the error report, never lost in silence; the next win leaves no
// temporary. The console's reads and writes are tried the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.hpp"
#include "harness/scripted_game.hpp"
#include "harness/temp_files.hpp"

namespace {

const std::string SCORE_FILE = "d&v.rez";
// The picks of the shortest game to the goal among a few hundred random ones dealt at
// the seconds, as the values typed; false when none reached it.
bool shortest_game(int32_t seconds, bool win, std::vector<int32_t>& best) {
    std::mt19937 rng(2026);
    bool found = false;
    for (int attempt = 0; attempt < 500; ++attempt) {
        ScriptedGame game = start_scripted_game(6, seconds);
        std::vector<int32_t> typed;
        (void)play_scripted_game(game, [&](int32_t, const std::vector<int32_t>& numbers) {
            const size_t index = rng() % numbers.size();
            typed.push_back(numbers[index]);
            return index;
        });
        const bool won = game.player_points > game.computer_points;
        if (won == win && (!found || typed.size() < best.size())) {
            best = typed;
            found = true;
        }
    }
    return found;
}

// The deal of the games: the first seconds of the test clock that both a win and a loss
// can be played from.
int32_t deal_seconds() {
    static int32_t seconds = -1;
    std::vector<int32_t> picks;
    for (int32_t s = 10; seconds < 0 && s < 60; ++s) {
        if (shortest_game(s, true, picks) && shortest_game(s, false, picks)) {
            seconds = s;
        }
    }
    return seconds;
}

struct Outcome {
    int status;  // exit status, 128 + signal, -1 when it did not end in time
    std::string out;
    std::string err;
};

// The game in dir with the typed lines, the hooks preloaded and the fault's variables.
Outcome run_game(const std::string& dir, const std::string& typed,
                 const std::vector<std::pair<std::string, std::string>>& fault) {
    const std::string out_path = dir + "/../out";
    const std::string err_path = dir + "/../err";
    int input[2];
    if (pipe(input) != 0) {
        return {-1, "", "pipe"};
    }
    // The script is small: it fits in the pipe before the game starts.
    if (write(input[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        return {-1, "", "script"};
    }
    close(input[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(input[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        std::vector<std::string> env = {"TERM=xterm", "LANG=C.UTF-8", "TZ=UTC0",
                                        "DUKALO_TEST_CLOCK=10:00:" + std::to_string(deal_seconds()),
                                        // The fault hook first: it sees the program's own calls, and the
                                        // clock hook's reads of the script pass it by.
                                        std::string("LD_PRELOAD=") + DUKALO_FAULT_HOOK + ":" + DUKALO_CLOCK_HOOK,
                                        // The sanitized build's runtime need not come first.
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        for (const auto& [name, value] : fault) {
            env.push_back(name + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        char binary[] = DUKALO_BINARY;
        char* argv[] = {binary, nullptr};
        execve(binary, argv, envp.data());
        _exit(127);
    }
    close(input[0]);
    const int result = wait_for_child(pid, 30000);
    return {result, file_bytes(out_path), file_bytes(err_path)};
}

// The lines that play the game dealt at deal_seconds() to a win (or to a loss).
std::string scripted_lines(bool win) {
    std::vector<int32_t> best;
    EXPECT_TRUE(shortest_game(deal_seconds(), win, best));
    // The title's pause, the size, the name, the moves, no replay, the table's pause.
    std::string lines = "\na\nAna\n";
    for (int32_t value : best) {
        lines += std::to_string(value) + "\n";
    }
    return lines + "n\n\n";
}

// Where a scenario starts: the table's bytes (absent when empty) and its other names.
struct Start {
    std::string table;
    std::vector<std::string> hard_links;
};

void set_up(const std::string& dir, const Start& start) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    if (!start.table.empty()) {
        put_file(dir + "/" + SCORE_FILE, start.table);
        for (const std::string& name : start.hard_links) {
            ASSERT_EQ(link((dir + "/" + SCORE_FILE).c_str(), (dir + "/" + name).c_str()), 0);
        }
    }
}

std::string table_in(const std::string& dir) {
    struct stat st {};
    return stat((dir + "/" + SCORE_FILE).c_str(), &st) == 0 ? file_bytes(dir + "/" + SCORE_FILE) : std::string();
}

// The calls a clean run makes, by kind.
std::map<std::string, int> calls_made(const std::string& dir, const std::string& typed) {
    const std::string log = dir + "/../calls";
    std::filesystem::remove(log);
    const Outcome clean = run_game(dir, typed, {{"DUKALO_FAULT_LOG", log}});
    EXPECT_EQ(clean.status, 0) << clean.err;
    std::map<std::string, int> counts;
    std::ifstream in(log);
    std::string kind;
    while (std::getline(in, kind)) {
        ++counts[kind];
    }
    return counts;
}

// The errors each kind of call can give; 0 is a transfer of half the bytes asked.
const std::map<std::string, std::vector<int>>& errors_of() {
    static const std::map<std::string, std::vector<int>> errors = {
        {"open", {EACCES, EPERM, ENOSPC, EDQUOT, EINTR, ENAMETOOLONG, ELOOP, EIO}},
        {"mkstemp", {EACCES, EPERM, ENOSPC, EDQUOT, EEXIST, EIO}},
        {"write", {EIO, ENOSPC, EDQUOT, EINTR, EAGAIN, EPERM, 0}},
        {"read", {EIO, EINTR, EAGAIN, 0}},
        {"fsync", {EIO, ENOSPC, EDQUOT, EINTR}},
        {"rename", {EACCES, EPERM, EDQUOT, ENOSPC, EMLINK, EXDEV, ELOOP, ENAMETOOLONG, EIO}},
        {"link", {EACCES, EPERM, EDQUOT, ENOSPC, EMLINK, EXDEV, ELOOP, ENAMETOOLONG, EIO}},
        {"unlink", {EACCES, EPERM, EIO, ELOOP, ENAMETOOLONG}},
        {"truncate", {EIO, EPERM, EINTR}},
        {"fallocate", {ENOSPC, EDQUOT, EINTR, EIO, EOPNOTSUPP}},
        {"fchown", {EPERM, EIO}},
        {"fchmod", {EPERM, EIO}},
        {"flock", {EINTR, EAGAIN, ENOLCK}},
        {"close", {EIO, EINTR, ENOSPC, EDQUOT}},
        {"readlink", {EACCES, EIO, ELOOP, ENAMETOOLONG}},
        {"stat", {EACCES, EIO, ELOOP, ENAMETOOLONG}},
        {"access", {EACCES, EIO, ELOOP, ENAMETOOLONG}},
        {"console_write", {EIO, ENOSPC, EINTR, EAGAIN, 0}},
        {"console_read", {EIO, EINTR, EAGAIN}},
        {"console_wait", {EINTR, ENOMEM, EBADF}},
    };
    return errors;
}

std::string error_name(int error) { return error == 0 ? "short" : strerrorname_np(error); }

bool reported(const Outcome& o) { return o.status == 1 && o.err.find("run-time error F") != std::string::npos; }

struct Scenario {
    const char* name;
    Start start;
    bool win;
    bool console;  // the console's calls instead of the store's
};

// The states a run may leave: the old table, the new one, and for a first creation
// the default table made before the rewrite.
struct Tables {
    std::string old_table;
    std::string new_table;
    std::string created;
};

void run_scenario(const Scenario& scenario) {
    TempDir root;
    const std::string dir = root.path() + "/game";
    const std::string typed = scripted_lines(scenario.win);
    // The tables of a clean run: the new one, and the default one that a creation
    // writes first (a lost game creates it and leaves it).
    Tables tables;
    tables.old_table = scenario.start.table;
    set_up(dir, scenario.start);
    const Outcome clean = run_game(dir, typed, {});
    ASSERT_EQ(clean.status, 0) << clean.err;
    tables.new_table = table_in(dir);
    ASSERT_EQ(tables.new_table.size(), scenario.win ? 1851U : scenario.start.table.empty() ? 1829U : 1851U);
    set_up(dir, {});
    (void)run_game(dir, scripted_lines(false), {});
    tables.created = table_in(dir);
    const std::set<std::string> names_after = [&] {
        set_up(dir, scenario.start);
        (void)run_game(dir, typed, {});
        return directory_names(dir);
    }();

    set_up(dir, scenario.start);
    const std::map<std::string, int> calls = calls_made(dir, typed);
    // call x error -> outcomes seen, for the log.
    if (!scenario.win) {
        // A lost game reads the table and shows it: it never begins a rewrite.
        for (const char* kind : {"write", "rename", "link", "unlink", "fsync", "truncate", "fallocate", "mkstemp"}) {
            EXPECT_EQ(calls.count(kind), 0U) << kind;
        }
    }
    std::map<std::string, std::map<std::string, int>> seen;
    int runs = 0;
    int left_behind = 0;
    for (const auto& [kind, count] : calls) {
        const bool console_kind = kind.rfind("console_", 0) == 0;
        if (console_kind != scenario.console) {
            continue;
        }
        for (const int error : errors_of().at(kind)) {
            for (int at = 1; at <= count; ++at) {
                SCOPED_TRACE(kind + " #" + std::to_string(at) + " " + error_name(error));
                set_up(dir, scenario.start);
                const Outcome o = run_game(dir, typed,
                                           {{"DUKALO_FAULT_CALL", kind},
                                            {"DUKALO_FAULT_AT", std::to_string(at)},
                                            {"DUKALO_FAULT_ERRNO", std::to_string(error)}});
                ++runs;
                const std::string table = table_in(dir);
                const bool is_old = table == tables.old_table;
                const bool is_new = table == tables.new_table;
                const bool is_created = scenario.start.table.empty() && table == tables.created;
                std::string outcome = is_new && is_old ? "unchanged"
                                      : is_new         ? "new"
                                      : is_old         ? (table.empty() ? "none" : "old")
                                                       : "default";
                EXPECT_TRUE(is_old || is_new || is_created) << "the table is neither old nor new:\n" << table;
                EXPECT_TRUE(o.status == 0 || reported(o)) << "status " << o.status << "\n" << o.err;
                if (scenario.win) {
                    // A win that did not reach the table is reported.
                    EXPECT_TRUE(is_new || o.status != 0) << "a win lost without a report";
                } else {
                    EXPECT_TRUE(is_old) << "a lost game changed the table";
                }
                const bool transfer = kind == "read" || kind == "write" || scenario.console;
                if (transfer && (error == EINTR || error == 0 || (scenario.console && error == EAGAIN))) {
                    // An interrupted or partial transfer (and on the console an unready
                    // one) is only taken up again: the game goes on as if nothing happened.
                    EXPECT_EQ(o.status, 0) << o.err;
                    EXPECT_TRUE(is_new);
                    EXPECT_EQ(o.out, clean.out);
                }
                for (const std::string& name : scenario.start.hard_links) {
                    EXPECT_EQ(file_bytes(dir + "/" + name), table) << "the table's other name differs";
                }
                outcome += o.status == 0 ? ", 0" : reported(o) ? ", report" : ", status " + std::to_string(o.status);
                ++seen[kind + " " + error_name(error)][outcome];
                // A temporary left behind is gone after the next win, with nothing failing.
                const std::set<std::string> names = directory_names(dir);
                if (names != names_after) {
                    for (const std::string& name : names) {
                        left_behind += names_after.count(name) == 0 ? 1 : 0;
                    }
                    const Outcome next = run_game(dir, typed, {});
                    EXPECT_EQ(next.status, 0) << next.err;
                    EXPECT_EQ(directory_names(dir), names_after);
                }
            }
        }
    }
    std::ostringstream log;
    log << scenario.name << ": " << runs << " runs, " << left_behind << " temporaries left until the next win\n";
    for (const auto& [call, outcomes] : seen) {
        log << "  " << call << ":";
        for (const auto& [outcome, n] : outcomes) {
            log << " [" << outcome << "] x" << n;
        }
        log << "\n";
    }
    std::cout << log.str();
    const char* record = getenv("DUKALO_FAULT_TABLE");
    if (record != nullptr) {
        std::ofstream(record, std::ios::app) << log.str();
    }
}

// The table of an earlier win, which the scenarios start from.
std::string table_after_a_win() {
    TempDir root;
    const std::string dir = root.path() + "/game";
    set_up(dir, {});
    const Outcome o = run_game(dir, scripted_lines(true), {});
    EXPECT_EQ(o.status, 0) << o.err;
    return table_in(dir);
}

TEST(FaultInjection, ReplaceOfTheTable) { run_scenario({"replace", {table_after_a_win(), {}}, true, false}); }

TEST(FaultInjection, RewriteInPlaceOfAHardLinkedTable) {
    run_scenario({"in place", {table_after_a_win(), {"shared.rez"}}, true, false});
}

TEST(FaultInjection, CreationOfTheTable) { run_scenario({"creation", {"", {}}, true, false}); }

TEST(FaultInjection, LostGameLeavesTheTable) { run_scenario({"loss", {table_after_a_win(), {}}, false, false}); }

TEST(FaultInjection, ConsoleReadsAndWrites) { run_scenario({"console", {table_after_a_win(), {}}, true, true}); }

// The wait for the keyboard failing (no memory for it, the descriptor gone) ends the
// input, at every wait of a game: the end-of-input report, not a read that waits on
// or a loop that spins until the run's time is up.
TEST(FaultInjection, FailedKeyboardWaitEndsTheInput) {
    TempDir root;
    const std::string dir = root.path() + "/game";
    const std::string typed = scripted_lines(true);
    set_up(dir, {table_after_a_win(), {}});
    const int waits = calls_made(dir, typed)["console_wait"];
    ASSERT_GT(waits, 5);
    for (const int error : {ENOMEM, EBADF}) {
        for (int at = 1; at <= waits; ++at) {
            SCOPED_TRACE("wait #" + std::to_string(at) + " " + error_name(error));
            set_up(dir, {table_after_a_win(), {}});
            const Outcome o = run_game(dir, typed,
                                       {{"DUKALO_FAULT_CALL", "console_wait"},
                                        {"DUKALO_FAULT_AT", std::to_string(at)},
                                        {"DUKALO_FAULT_ERRNO", std::to_string(error)}});
            EXPECT_EQ(o.status, 1) << o.err;
            EXPECT_NE(o.err.find("run-time error F6501: READ(CON)"), std::string::npos) << o.err;
        }
    }
}

}  // namespace
