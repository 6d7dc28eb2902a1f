// The console device on a POSIX terminal: termios line mode, signals, the interpreter.
#include "io/console.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "io/posix/utf8_probe.hpp"
#include "io/posix/write_all.hpp"
#include "io/system.hpp"
#include "io/testing.hpp"
#include "io/typed_input.hpp"

extern char** environ;

namespace {

int in_fd = 0;
int out_fd = 1;

bool terminal_saved = false;
struct termios saved_terminal;

// Set by the handlers of a stop, a resume and a resize; taken by system_console_screen_lost.
volatile sig_atomic_t screen_lost = 0;
// A command owns the keyboard: a stop and resume are its business.
volatile sig_atomic_t command_running = 0;
// What was typed but not read when the program stopped: taken out of the line input
// first, or the shell would read it.
constexpr int32_t STOP_TYPED_CAPACITY = 4096;
char stop_typed[STOP_TYPED_CAPACITY];
volatile sig_atomic_t stop_typed_length = 0;
// An end of input came among them.
volatile sig_atomic_t stop_typed_ended = 0;
// How the line input takes the keys (a KeyboardInput): outside reads keys typed ahead
// are kept unseen, and the program shows them when the next read begins.
volatile sig_atomic_t keyboard_input = 0;
// A replay runs: each key reaches the program as pressed, also after a stop.
volatile sig_atomic_t replay_keys = 0;

// Every byte to the descriptor, after waiting where it was left non-blocking: 0, or
// the errno of the failure. Safe in a signal handler.
int write_fully(int fd, const char* bytes, int64_t length) { return write_all(fd, bytes, length, -1, WhenBusy::WAIT); }

// The signals whose handlers make the screen lost; blocked while the flag is looked at.
sigset_t screen_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

// Whole lines of the terminal's line input, as a read takes them, while one is there:
// an end of input (a Ctrl-D at a line's start, which a read gives as no bytes) sets
// ended and stops there. Safe in a signal handler.
int32_t take_whole_lines(char* bytes, int32_t capacity, bool& ended) {
    int32_t got = 0;
    while (got < capacity) {
        struct pollfd ready {
            in_fd, POLLIN, 0
        };
        const int polled = poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0 || (ready.revents & POLLIN) == 0) {
            break;
        }
        const ssize_t done = read(in_fd, bytes + got, static_cast<size_t>(capacity - got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done == 0) {
            ended = true;
            break;
        }
        if (done < 0) {
            break;
        }
        got += static_cast<int32_t>(done);
    }
    return got;
}

// Moves the typed bytes not yet read out of the terminal's line input, the line
// still being typed included: the whole lines first, as reads give them (so that an
// end of input stays one), then the line input is switched off for a moment, which
// makes the rest readable at once. Safe in a signal handler.
int32_t drain_typed(char* bytes, int32_t capacity, bool& ended) {
    struct termios now {};
    if (!terminal_saved || capacity <= 0 || tcgetattr(in_fd, &now) != 0) {
        return 0;
    }
    int32_t got = take_whole_lines(bytes, capacity, ended);
    if (ended || got == capacity) {
        return got;
    }
    struct termios at_once = now;
    at_once.c_lflag &= static_cast<tcflag_t>(~ICANON);
    at_once.c_cc[VMIN] = 0;
    at_once.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd, TCSANOW, &at_once) != 0) {
        return got;
    }
    while (got < capacity) {
        const ssize_t done = read(in_fd, bytes + got, static_cast<size_t>(capacity - got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        got += static_cast<int32_t>(done);
    }
    tcsetattr(in_fd, TCSANOW, &now);
    return got;
}

void write_leaving_text() {
    const Text leaving = console_leaving_text();
    (void)write_fully(out_fd, leaving.bytes, leaving.length);
    (void)write_fully(out_fd, "\r\n", 2);
}

void catch_signal(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // No SA_RESTART: a read waiting for a line returns, so that the screen is drawn again.
    action.sa_mask = screen_signals();
    sigaction(number, &action, nullptr);
}

void on_continue(int) {
    const int saved_errno = errno;
    if (command_running == 0) {
        system_keyboard_line_mode();
    }
    screen_lost = 1;
    errno = saved_errno;
}

void on_stop(int number) {
    // Only async-signal-safe calls. The terminal is left as the program found it, with
    // the typed bytes kept, then the program stops as it would have by default.
    const int saved_errno = errno;
    bool ended = false;
    if (stop_typed_ended == 0) {
        stop_typed_length = stop_typed_length +
                            drain_typed(stop_typed + stop_typed_length, STOP_TYPED_CAPACITY - stop_typed_length, ended);
    }
    if (ended) {
        stop_typed_ended = 1;
    }
    write_leaving_text();
    system_keyboard_restore();
    (void)signal(number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)raise(number);
    // Resumed (or never stopped: the system does not stop an orphaned process group).
    catch_signal(number, on_stop);
    on_continue(SIGCONT);
    errno = saved_errno;
}

void on_resize(int) { screen_lost = 1; }

void on_signal(int number) {
    // Only async-signal-safe calls: what is collected is dropped, the terminal restored.
    if (terminal_saved && (number == SIGINT || number == SIGQUIT)) {
        // The line input keeps what was typed at a stop; at an interrupt it goes, as by default.
        tcflush(in_fd, TCIFLUSH);
    }
    write_leaving_text();
    system_keyboard_restore();
    // Die of the same signal, so that the parent sees the usual status.
    (void)signal(number, SIG_DFL);
    (void)raise(number);
}

// A descriptor 0, 1 or 2 closed at start would be the next file opened, and the
// screen or the error report would then be written into that file (the score table).
void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor: this one, as those below are open by now.
            (void)open("/dev/null", O_RDWR);
        }
    }
}

bool locale_is_cp437() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        return false;
    }
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "CP437") == 0 || std::strcmp(codeset, "IBM437") == 0 ||
           std::strcmp(codeset, "CP-437") == 0;
}

}  // namespace

void system_console_start(ConsoleFacts& facts) {
    // Before anything else is opened (the locale's files included).
    open_standard_descriptors();
    facts.locale_is_cp437 = locale_is_cp437();
    // A terminal does not say whether it interprets escape sequences; TERM does.
    facts.interprets_escapes = false;
    // Reading the zone allocates: done once here, before the first screen, so that
    // the clock reads of the game allocate nothing.
    tzset();
    if (isatty(in_fd) && tcgetattr(in_fd, &saved_terminal) == 0) {
        terminal_saved = true;
        system_keyboard_line_mode();
    }
    facts.eight_bit_set = terminal_saved ? terminal_eight_bit_set(ConsoleFiles{in_fd, out_fd}) : EightBitSet::NONE;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    catch_signal(SIGTSTP, on_stop);
    catch_signal(SIGCONT, on_continue);
    catch_signal(SIGWINCH, on_resize);
    facts.draws_double_width = false;
    struct winsize size {};
    if (isatty(out_fd) && ioctl(out_fd, TIOCGWINSZ, &size) == 0) {
        facts.rows = size.ws_row;
        facts.columns = size.ws_col;
    }
}

void system_console_attach(ConsoleFiles files) {
    in_fd = files.in_fd;
    out_fd = files.out_fd;
}

int system_console_write(const char* bytes, int64_t length) { return write_fully(out_fd, bytes, length); }

int32_t system_console_read(char* bytes, int32_t capacity) {
    const sigset_t blocked = screen_signals();
    for (;;) {
        // The screen signals get through only while the wait runs, so that none comes
        // between the look at the flag and the wait, nor between the wait and the read.
        sigset_t outside;
        sigprocmask(SIG_BLOCK, &blocked, &outside);
        if (screen_lost != 0) {
            sigprocmask(SIG_SETMASK, &outside, nullptr);
            return CONSOLE_INTERRUPTED;
        }
        if (in_fd < FD_SETSIZE) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(in_fd, &readable);
            if (pselect(in_fd + 1, &readable, nullptr, nullptr, nullptr, &outside) < 0) {
                const int wait_errno = errno;
                sigprocmask(SIG_SETMASK, &outside, nullptr);
                if (wait_errno == EINTR) {
                    continue;
                }
                // The keyboard cannot be waited for: its input is over.
                return -1;
            }
        }
        const ssize_t got = read(in_fd, bytes, static_cast<size_t>(capacity));
        const int read_errno = errno;
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        if (got < 0 && read_errno == EINTR) {
            continue;
        }
        if (got < 0 && (read_errno == EAGAIN || read_errno == EWOULDBLOCK)) {
            // The keyboard left non-blocking by another program, or its line taken by one
            // between the wait and the read: wait again, as for a line not yet typed.
            struct pollfd ready {
                in_fd, POLLIN, 0
            };
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
            continue;
        }
        return got < 0 ? -1 : static_cast<int32_t>(got);
    }
}

bool system_console_screen_lost() {
    if (screen_lost == 0) {
        return false;
    }
    screen_lost = 0;
    return true;
}

int32_t system_console_take_typed(char* bytes, int32_t capacity, bool& ended) {
    const sigset_t blocked = screen_signals();
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &blocked, &outside);
    int32_t taken = stop_typed_length < capacity ? static_cast<int32_t>(stop_typed_length) : capacity;
    std::memcpy(bytes, stop_typed, static_cast<size_t>(taken));
    std::memmove(stop_typed, stop_typed + taken, static_cast<size_t>(stop_typed_length - taken));
    stop_typed_length = stop_typed_length - taken;
    if (stop_typed_length == 0 && stop_typed_ended != 0) {
        stop_typed_ended = 0;
        ended = true;
    } else if (stop_typed_length == 0 && command_running == 0) {
        taken += drain_typed(bytes + taken, capacity - taken, ended);
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return taken;
}

WindowSize system_console_size() {
    struct winsize size {};
    if (isatty(out_fd) && ioctl(out_fd, TIOCGWINSZ, &size) == 0) {
        return WindowSize{size.ws_row, size.ws_col};
    }
    return WindowSize{0, 0};
}

void system_keyboard_restore() {
    if (terminal_saved) {
        tcsetattr(in_fd, TCSANOW, &saved_terminal);
    }
}

void system_keyboard_line_mode() {
    if (!terminal_saved) {
        return;
    }
    struct termios line_mode = saved_terminal;
    // NOFLSH: what is typed stays typed across a stop.
    line_mode.c_lflag |= ICANON | ECHOE | ISIG | NOFLSH;
    const auto input = static_cast<KeyboardInput>(keyboard_input);
    if (input == KeyboardInput::ECHOED) {
        line_mode.c_lflag |= ECHO;
    } else {
        line_mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    }
    if (input == KeyboardInput::ONE_KEY || replay_keys != 0) {
        line_mode.c_lflag &= static_cast<tcflag_t>(~ICANON);
        line_mode.c_cc[VMIN] = 1;
        line_mode.c_cc[VTIME] = 0;
    }
    // A replay's keys pause it and leave it: unseen.
    if (replay_keys != 0) {
        line_mode.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    }
    line_mode.c_iflag |= ICRNL;
    tcsetattr(in_fd, TCSANOW, &line_mode);
}

void system_keyboard_key_mode() {
    replay_keys = 1;
    if (terminal_saved) {
        system_keyboard_line_mode();
    }
}

int32_t system_console_key(int32_t milliseconds) {
    struct pollfd ready {
        in_fd, POLLIN, 0
    };
    if (poll(&ready, 1, milliseconds) <= 0) {
        return -1;
    }
    unsigned char key = 0;
    const ssize_t got = read(in_fd, &key, 1);
    if (got == 1) {
        return key;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
}

void system_keyboard_input(KeyboardInput input) {
    keyboard_input = static_cast<sig_atomic_t>(input);
    if (command_running == 0) {
        system_keyboard_line_mode();
    }
}

void system_console_edit_keys(EditKeys& keys) {
    if (terminal_saved) {
        keys.erase = saved_terminal.c_cc[VERASE];
        keys.kill = saved_terminal.c_cc[VKILL];
        keys.word_erase = saved_terminal.c_cc[VWERASE];
        keys.end_of_input = saved_terminal.c_cc[VEOF];
    }
}

void system_run_command(const char* interpreter, const char* line) {
    // The interpreter itself, with no shell in between: "$COMSPEC -c LINE".
    char dash_c[] = "-c";
    char* argv[] = {const_cast<char*>(interpreter), dash_c, const_cast<char*>(line), nullptr};
    // The command owns the keyboard while it runs: an interrupt stops it, not the game.
    struct sigaction ignore {};
    struct sigaction old_int {};
    struct sigaction old_quit {};
    struct sigaction old_stop {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // A stop stops the game with the command, as a shell's job, with nothing reset.
    struct sigaction stop_by_default = ignore;
    stop_by_default.sa_handler = SIG_DFL;
    command_running = 1;
    sigaction(SIGTSTP, &stop_by_default, &old_stop);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    if (posix_spawn(&child, interpreter, nullptr, &attributes, argv, environ) == 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawnattr_destroy(&attributes);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTSTP, &old_stop, nullptr);
    command_running = 0;
}

void system_error_write(const char* bytes, int32_t length) { (void)write_fully(2, bytes, length); }

int system_output_write(const char* bytes, int32_t length) { return write_fully(1, bytes, length); }

void system_exit(int status) { std::exit(status); }
