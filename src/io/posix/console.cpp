// The console device on a POSIX terminal: termios line mode, signals, the interpreter.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "io/console.hpp"
#include "io/system.hpp"

extern char** environ;

namespace {

int in_fd = 0;
int out_fd = 1;

bool terminal_saved = false;
struct termios saved_terminal;

// Every byte to the descriptor, again after an interrupt, and after waiting where the
// descriptor was left non-blocking: 0, or the errno of the failure (ENOSPC when
// nothing more goes in). Safe in a signal handler.
int write_fully(int fd, const char* bytes, int64_t length) {
    while (length > 0) {
        const ssize_t done = write(fd, bytes, static_cast<size_t>(length));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                struct pollfd ready {fd, POLLOUT, 0};
                (void)poll(&ready, 1, -1);
                continue;
            }
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        bytes += done;
        length -= done;
    }
    return 0;
}

void on_signal(int number) {
    // Only async-signal-safe calls: what is collected is dropped, the terminal restored.
    const Text leaving = console_leaving_text();
    (void)write_fully(out_fd, leaving.bytes, leaving.length);
    (void)write_fully(out_fd, "\r\n", 2);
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
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    struct winsize size {};
    if (isatty(out_fd) && ioctl(out_fd, TIOCGWINSZ, &size) == 0) {
        facts.rows = size.ws_row;
        facts.columns = size.ws_col;
    }
}

void system_console_attach(int new_in_fd, int new_out_fd) {
    in_fd = new_in_fd;
    out_fd = new_out_fd;
}

int system_console_write(const char* bytes, int64_t length) { return write_fully(out_fd, bytes, length); }

int32_t system_console_read(char* bytes, int32_t capacity) {
    for (;;) {
        const ssize_t got = read(in_fd, bytes, static_cast<size_t>(capacity));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 ? -1 : static_cast<int32_t>(got);
    }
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
    line_mode.c_lflag |= ICANON | ECHO | ECHOE | ISIG;
    line_mode.c_iflag |= ICRNL;
    tcsetattr(in_fd, TCSANOW, &line_mode);
}

void system_run_command(const char* interpreter, const char* line) {
    // The interpreter itself, with no shell in between: "$COMSPEC -c LINE".
    char dash_c[] = "-c";
    char* argv[] = {const_cast<char*>(interpreter), dash_c, const_cast<char*>(line), nullptr};
    // The command owns the keyboard while it runs: an interrupt stops it, not the game.
    struct sigaction ignore {};
    struct sigaction old_int {};
    struct sigaction old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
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
}

void system_error_write(const char* bytes, int32_t length) { (void)write_fully(2, bytes, length); }

void system_exit(int status) { std::exit(status); }
