#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/screen.hpp"
#include "harness/temp_files.hpp"

// Value of an Options::env entry that removes the variable instead of setting it.
inline constexpr const char* ENV_UNSET = "\x01UNSET";

struct Options {
    std::string cwd;                                       // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;  // set, or remove with ENV_UNSET
    std::string faketime;                                  // e.g. "@2026-12-23 10:00:07"
    std::vector<std::string> args;                         // after argv[0]
    int rows = 25;                                         // the window's size
    int cols = 80;
    // The terminal decodes UTF-8; false: it reads 8-bit characters (Screen::set_utf8).
    bool utf8 = true;
    // The terminal answers device reports (the cursor's position) as a terminal does.
    bool answers = false;
    // The program runs as a shell's job: in a process group of its own in the
    // foreground, under a parent that, when it stops, takes the terminal back, writes
    // JOB_STOPPED_TEXT, reads a line and continues it in the foreground (as "fg").
    bool job_control = false;
    // The program tells each wait it begins (tests/hooks/wait_hook.cpp, preloaded), so
    // that the test can wait for it: wait_for_program_wait.
    bool signal_waits = false;
};

// What the program waits for: the keyboard, the clock (a sleep), or either.
enum class ProgramWait { KEYBOARD, SLEEP, ANY };

// What the job-control parent writes when the program has stopped.
inline constexpr const char* JOB_STOPPED_TEXT = "\r\n[1]+  Stopped                 dukalo\r\n$ ";

// Path of libfaketime.so.1, or empty when it is not installed.
std::string faketime_library();

// One program run in a pseudo-terminal of 25 x 80 (unless the options say otherwise),
// its output rendered on a Screen. The variables by which the program tells
// terminals apart are unset unless the options set them; the locale is C.UTF-8. The line discipline is left as the
// kernel sets it up (echo, canonical lines, CR to NL on input), so typing behaves as at a console; text typed before
// the program reads is echoed at once, as on a real one. Every wait is bounded; the destructor kills and reaps a child
// still running.
class Session {
public:
    Session(const std::string& binary, const Options& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void type(std::string_view line);  // the line, then Enter ("\r")
    void send(std::string_view raw);   // raw bytes, e.g. "\x04" for end of input

    bool wait_for_text(std::string_view text, int timeout_ms = 5000);
    bool wait_for(std::function<bool(const Screen&)> pred, int timeout_ms = 5000);
    // True once the program has begun a wait of that kind after the test's last action
    // on it (typed or sent bytes, a signal, a resize) and after its last write so far,
    // that write read. Needs Options::signal_waits.
    bool wait_for_program_wait(ProgramWait kind = ProgramWait::ANY, int timeout_ms = 10000);
    // True once the program has turned the terminal's line input off (a console that
    // reads the keys itself, as wine's does from its first read on).
    bool wait_for_keys_taken_raw(int timeout_ms = 10000);
    // Exit status 0..255, 128 + signal when killed, -1 on timeout (the child is then killed).
    int wait_exit(int timeout_ms = 10000);
    void signal(int sig);
    // The window changes its size (the program gets SIGWINCH); the screen follows.
    void resize(int rows, int cols);

    const Screen& screen() const { return screen_; }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    bool read_some(int timeout_ms);  // true when bytes arrived
    void read_waits();
    void acted();  // the waits begun so far are before the test's latest action
    void reap_now_or_kill();
    void kill_child();  // and wait for it, so that it leaves no zombie

    Screen screen_;
    std::string output_;
    int master_ = -1;
    int wait_fd_ = -1;
    // Places in the stream of the program's signals: the latest of each kind, and where
    // it stood at the test's latest action.
    int64_t signals_ = 0;
    int64_t last_write_ = 0;
    int64_t last_keyboard_wait_ = 0;
    int64_t last_sleep_ = 0;
    int64_t last_action_ = 0;
    pid_t pid_ = -1;
    bool eof_ = false;
    bool answers_ = false;
    bool reaped_ = false;
    int status_ = -1;
};
