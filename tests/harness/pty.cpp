/*
 * Runs a program on a pseudo-terminal and lets a test act as its user. The constructor prepares
 * the environment and arguments, forks, and keeps the master side without blocking. Output flows
 * through read_some into output_ and the Screen, and the waiting methods are loops around it that
 * end on a condition, a deadline or the end of the terminal. Optionally a second pipe carries one
 * byte for each write or wait of the program; numbering these bytes tells whether a wait came
 * after the test's last action. wait_exit or the destructor reaps the child.
 */
#include "harness/pty.hpp"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pipe of the program's waits once its far end has closed.
constexpr int WAITS_ENDED = -2;

int ms_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Removing old entries first leaves at most one per name. The prefix includes the equals sign, so
// setting TERM does not touch TERM_PROGRAM. ENV_UNSET removes the variable and adds nothing.
void set_var(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    if (value != ENV_UNSET) env.push_back(prefix + value);
}

// The result points at the whole NAME=value entry inside env, so callers cut off the name and copy
// the rest before the next set_var, which may move or erase it.
const std::string* get_var(const std::vector<std::string>& env, const std::string& name) {
    std::string prefix = name + "=";
    for (const auto& e : env) {
        if (e.compare(0, prefix.size(), prefix) == 0) return &e;
    }
    return nullptr;
}

int decode_status(int st) {
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

// Standard error is the terminal here, so the message appears in the session's output. _exit
// leaves the exit handlers and buffered output copied from the test process alone; 127 is also the
// shell's status for a command it cannot run.
void child_fail(const char* what) {
    const char* err = std::strerror(errno);
    ssize_t ignored = write(STDERR_FILENO, what, std::strlen(what));
    ignored = write(STDERR_FILENO, ": ", 2);
    ignored = write(STDERR_FILENO, err, std::strlen(err));
    ignored = write(STDERR_FILENO, "\r\n", 2);
    (void)ignored;
    _exit(127);
}

void set_handler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

// The part of a job-control shell, in the child of forkpty (async-signal-safe calls
// only): the program in a process group of its own in the foreground; at each stop
// the terminal back, the stop reported, a line read, and the program continued in
// the foreground. Ends as the program ends.
[[noreturn]] void run_as_job(char** argv, char** envp, size_t stopped_length) {
    // A shell in the background may take the terminal back.
    set_handler(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job < 0) child_fail("fork");
    if (job == 0) {
        // Both parent and child set the group, because either may run first after the fork and
        // both rely on it.
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        // Taking the foreground from a background group raises SIGTTOU, so it stays ignored until
        // tcsetpgrp is done. It is reset before execve because an ignored signal would remain
        // ignored in the program.
        set_handler(SIGTTOU, SIG_DFL);
        execve(argv[0], argv, envp);
        child_fail(argv[0]);
    }
    setpgid(job, job);
    for (;;) {
        int st = 0;
        if (waitpid(job, &st, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            child_fail("waitpid");
        }
        if (WIFSTOPPED(st)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            ssize_t ignored = write(STDOUT_FILENO, JOB_STOPPED_TEXT, stopped_length);
            char byte = 0;
            // Any line typed while the job is stopped resumes it; its content is not looked at.
            // The end of input resumes it too.
            while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
            }
            ignored = write(STDOUT_FILENO, "dukalo\r\n", 8);
            (void)ignored;
            // The terminal is handed over before SIGCONT, or the program could wake in the
            // background and be stopped again at its next read. The negative number addresses the
            // job's whole group.
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(st)) {
            // The shell ends by the same signal, so that whoever waits for it sees a death by
            // signal, just as without job control. The handler is reset first because SIGTTOU is
            // ignored here; the exit below serves if the signal does not end the process.
            set_handler(WTERMSIG(st), SIG_DFL);
            kill(getpid(), WTERMSIG(st));
            _exit(128 + WTERMSIG(st));
        }
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 127);
    }
}

}  // namespace

// Looks in the per-architecture library folders first, then in the plain one, and returns an empty
// string when neither has the library.
std::string faketime_library() {
    glob_t g{};
    std::string found;
    if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    globfree(&g);
    if (found.empty() && access("/usr/lib/faketime/libfaketime.so.1", R_OK) == 0)
        found = "/usr/lib/faketime/libfaketime.so.1";
    return found;
}

Session::Session(const std::string& binary, const Options& options) : screen_(options.rows, 80) {
    // Everything the child needs is built here: after fork it only calls
    // async-signal-safe functions.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    set_var(env, "TERM", "xterm");
    // The terminal decodes UTF-8 (unless the options say otherwise), and so does the
    // locale, whatever the test's own: in another the program would ask the terminal.
    set_var(env, "LANG", "C.UTF-8");
    set_var(env, "LC_ALL", ENV_UNSET);
    set_var(env, "LC_CTYPE", ENV_UNSET);
    set_var(env, "COLUMNS", ENV_UNSET);
    set_var(env, "LINES", ENV_UNSET);
    for (const char* name :
         {"XTERM_VERSION", "KONSOLE_VERSION", "WT_SESSION", "TERM_PROGRAM", "TMUX", "STY", "DUKALO_40COL"}) {
        set_var(env, name, ENV_UNSET);
    }
    // The language is the program's own unless a test chooses one; LANG stays for the
    // character set (and is Croatian, C or unset where the tests run).
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        set_var(env, name, ENV_UNSET);
    }
    if (!options.faketime.empty()) {
        std::string lib = faketime_library();
        if (lib.empty()) throw std::runtime_error("libfaketime.so.1 not found (install the faketime package)");
        const std::string* preload = get_var(env, "LD_PRELOAD");
        std::string value = lib;
        if (preload != nullptr) value += ":" + preload->substr(std::strlen("LD_PRELOAD="));
        set_var(env, "LD_PRELOAD", value);
        set_var(env, "FAKETIME", options.faketime);
        // Programs the child starts keep the same running clock.
        set_var(env, "FAKETIME_DONT_RESET", "1");
        // A sanitized build refuses to start with a preload ahead of its runtime.
        const std::string* asan = get_var(env, "ASAN_OPTIONS");
        std::string asan_value = asan == nullptr ? "" : asan->substr(std::strlen("ASAN_OPTIONS=")) + ":";
        set_var(env, "ASAN_OPTIONS", asan_value + "verify_asan_link_order=0");
    }
    // The test's own variables are applied after the defaults above and so win over them;
    // ENV_UNSET as the value removes one.
    for (const auto& [name, value] : options.env) set_var(env, name, value);
    int wait_pipe[2] = {-1, -1};
    if (options.signal_waits) {
        // Close-on-exec keeps this pipe out of other programs the test process starts, which would
        // otherwise hold it open after this one ends.
        if (pipe2(wait_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe for the program's waits failed");
        const std::string* preload = get_var(env, "LD_PRELOAD");
        std::string value = preload == nullptr ? "" : preload->substr(std::strlen("LD_PRELOAD=")) + ":";
        // The hook is put behind whatever is already preloaded, including the faketime library and
        // a preload chosen in options.env.
        set_var(env, "LD_PRELOAD", value + DUKALO_WAIT_HOOK);
        set_var(env, "DUKALO_WAIT_FD", std::to_string(wait_pipe[1]));
        const std::string* asan = get_var(env, "ASAN_OPTIONS");
        std::string asan_value = asan == nullptr ? "" : asan->substr(std::strlen("ASAN_OPTIONS=")) + ":";
        set_var(env, "ASAN_OPTIONS", asan_value + "verify_asan_link_order=0");
    }

    // These pointers lead into the strings of env, which must not change from here until the exec.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args_store;
    args_store.push_back(binary);
    for (const auto& a : options.args) args_store.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args_store) argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();

    const bool job_control = options.job_control;
    const size_t stopped_length = std::strlen(JOB_STOPPED_TEXT);
    screen_.resize(options.rows, options.cols);
    screen_.set_utf8(options.utf8);
    answers_ = options.answers;
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(options.rows);
    ws.ws_col = static_cast<unsigned short>(options.cols);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid == 0) {
        // Blocked and ignored signals survive an exec, so without this the program would start
        // with whatever the test runner had set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
        if (cwd != nullptr && chdir(cwd) != 0) child_fail("chdir");
        // The program's end of the pipe of its waits outlives the exec.
        if (wait_pipe[1] >= 0) fcntl(wait_pipe[1], F_SETFD, 0);
        if (job_control) run_as_job(argv.data(), envp.data(), stopped_length);
        execve(argv[0], argv.data(), envp.data());
        child_fail(argv[0]);
    }
    pid_ = pid;
    master_ = master;
    if (wait_pipe[1] >= 0) {
        // With the parent's copy of the write end closed, reading returns 0 once the last process
        // holding it has ended.
        close(wait_pipe[1]);
        wait_fd_ = wait_pipe[0];
        // read_waits reads until nothing is left, which on a blocking pipe would hang.
        fcntl(wait_fd_, F_SETFL, fcntl(wait_fd_, F_GETFL) | O_NONBLOCK);
    }
    // Later children must not hold this terminal open.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Session::~Session() {
    // A reaped child's number may already belong to another process, so it is not signalled again.
    if (!reaped_) kill_child();
    if (master_ >= 0) close(master_);
    if (wait_fd_ >= 0) close(wait_fd_);
}

void Session::kill_child() {
    // forkpty makes the child leader of its own session and group, so this reaches its group. The
    // second kill covers the moment before that group exists.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
}

// Waits up to timeout_ms for the first event, then takes everything the terminal holds. True means
// that output arrived; a report on the waits pipe alone ends the poll too but gives false, so
// callers loop on their own condition and deadline.
bool Session::read_some(int timeout_ms) {
    if (eof_) {
        // Nothing more can arrive; only let the time pass.
        if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
        return false;
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {wait_fd_, POLLIN, 0}};
    int r = poll(fds, wait_fd_ >= 0 ? 2 : 1, timeout_ms);
    if (r <= 0) return false;
    read_waits();
    bool got = false;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            std::string_view chunk(buf, static_cast<std::size_t>(n));
            output_ += chunk;
            screen_.feed(chunk);
            const std::string answer = screen_.take_answers();
            // Replies to the program's queries go back through the master, where they arrive as if
            // typed.
            if (answers_ && !answer.empty()) {
                (void)!write(master_, answer.data(), answer.size());
            }
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        eof_ = true;  // EIO: every holder of the terminal's other side has gone
        break;
    }
    return got;
}

// Gives each report the next number and remembers the latest of each kind. Two bytes "wk" on a new
// session set last_write_ to 1 and last_keyboard_wait_ to 2, which shows that the program went to
// wait for a key after writing.
void Session::read_waits() {
    if (wait_fd_ < 0) return;
    char kinds[256];
    for (;;) {
        const ssize_t n = read(wait_fd_, kinds, sizeof kinds);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            // The program and every child of it have ended.
            close(wait_fd_);
            wait_fd_ = WAITS_ENDED;
        }
        if (n <= 0) return;
        for (ssize_t k = 0; k < n; ++k) {
            ++signals_;
            if (kinds[k] == 'w') last_write_ = signals_;
            if (kinds[k] == 'k') last_keyboard_wait_ = signals_;
            if (kinds[k] == 's') last_sleep_ = signals_;
        }
    }
}

// Reports already in the pipe are numbered first, so they count as before the action. It must
// therefore run before the input, signal or resize is sent; afterwards, a quick reaction of the
// program could be taken for an old one.
void Session::acted() {
    read_waits();
    last_action_ = signals_;
}

bool Session::wait_for_program_wait(ProgramWait kind, int timeout_ms) {
    if (wait_fd_ == -1) throw std::logic_error("wait_for_program_wait needs Options::signal_waits");
    const auto waited = [&] {
        // A wait counts only if it is newer than both the last write and the last action. With
        // last_action_ at 5, a keyboard wait numbered 5 is stale; after a write numbered 6, a wait
        // numbered 7 counts.
        const int64_t after = std::max(last_write_, last_action_);
        const bool keyboard = last_keyboard_wait_ > after;
        const bool sleep = last_sleep_ > after;
        return kind == ProgramWait::KEYBOARD ? keyboard : kind == ProgramWait::SLEEP ? sleep : keyboard || sleep;
    };
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        read_waits();
        if (waited()) {
            // What it wrote before the wait is in the pipe of the terminal already.
            while (read_some(0)) {
            }
            return true;
        }
        int left = ms_left(deadline);
        if (left == 0 || eof_ || wait_fd_ == WAITS_ENDED) return false;
        read_some(left);
    }
}

// On Linux the master reports the modes of the program's side. While ICANON is set, the kernel
// gathers keys into lines; once it is off, the program gets them one by one.
bool Session::wait_for_keys_taken_raw(int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        termios modes{};
        if (tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0) return true;
        int left = ms_left(deadline);
        if (left == 0 || eof_) return false;
        // The terminal's modes give no event: they are looked at again as output comes
        // or every few milliseconds.
        read_some(left < 5 ? left : 5);
    }
}

// The master does not block, so a long text may go out in pieces. Whatever is still unsent after 5
// seconds, at the end of the terminal or on a write error is dropped without a report.
void Session::send(std::string_view raw) {
    acted();
    auto deadline = Clock::now() + std::chrono::milliseconds(5000);
    while (!raw.empty() && !eof_) {
        ssize_t n = write(master_, raw.data(), raw.size());
        if (n > 0) {
            raw.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
        int left = ms_left(deadline);
        if (left == 0) return;
        // Keep draining output so a child blocked on writing can go on reading.
        pollfd p{master_, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, left < 10 ? left : 10) > 0 && (p.revents & POLLIN) != 0) read_some(0);
    }
}

void Session::type(std::string_view line) {
    std::string s(line);
    // The Enter key sends a carriage return, not a line feed.
    s += '\r';
    send(s);
}

// The condition is tested before the deadline, so a timeout of 0 still checks the output already
// there, and output arriving in the last wait is looked at once more.
bool Session::wait_for(std::function<bool(const Screen&)> pred, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        read_some(0);
        if (pred(screen_)) return true;
        int left = ms_left(deadline);
        if (left == 0 || eof_) return false;
        read_some(left);
    }
}

bool Session::wait_for_text(std::string_view text, int timeout_ms) {
    return wait_for([text](const Screen& s) { return s.contains(text); }, timeout_ms);
}

// Output is read while waiting, because a program blocked on a full terminal could not end. A
// later call returns the stored status. When time runs out the child is killed and the status is
// -1.
int Session::wait_exit(int timeout_ms) {
    if (reaped_) return status_;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            status_ = decode_status(st);
            // The program's last output may still lie in the terminal after its end; it is taken
            // so that the screen is complete.
            while (read_some(0)) {
            }
            return status_;
        }
        int left = ms_left(deadline);
        if (left == 0) {
            reap_now_or_kill();
            return status_;
        }
        read_some(left < 10 ? left : 10);
    }
}

void Session::reap_now_or_kill() {
    kill_child();
    while (read_some(0)) {
    }
    reaped_ = true;
    status_ = -1;
}

void Session::signal(int sig) {
    acted();
    // With job control, pid_ is the shell of run_as_job and not the program itself.
    if (!reaped_) kill(pid_, sig);
}

void Session::resize(int rows, int cols) {
    // Output already sent is drawn at the old size first.
    while (read_some(0)) {
    }
    acted();
    screen_.resize(rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // The kernel sends SIGWINCH to the foreground group when the size changes, so the Screen has
    // its new size before the program redraws.
    ioctl(master_, TIOCSWINSZ, &ws);
}

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so templ then holds
    // the name of the folder made, open to its owner only.
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/dukalo-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error(std::string("mkdtemp failed: ") + std::strerror(errno));
    return templ;
}

TempDir::TempDir() : path_(make_temp_dir()) {}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}
