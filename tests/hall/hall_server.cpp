/*
 * Runs the server binary as a child process with its output on pipes, so that tests meet it as a
 * real program. The constructor forks, reads standard output up to the line that names the address
 * and takes the port from it; without that line the test fails and the port stays -1. stop and
 * kill9 signal the child, wait for it and forget its pid, so whichever comes first makes later
 * ones and the destructor do nothing. run_hall_to_end uses the same pipe reading for a run that is
 * expected to end by itself.
 */
#include "hall_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

// The limit for one wait on the pipe; it starts anew after each piece of output.
constexpr int READY_WAIT_MS = 30000;

// The pointers lead into the strings of words, which must stay alive and unchanged until execv.
std::vector<char*> arguments(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Reads fd to its end, or until the text holds a line feed after `until`, bounded in time.
void read_until(int fd, std::string& text, const char* until) {
    char buffer[4096];
    for (;;) {
        // The whole text is searched each time, because the words may arrive split over two reads.
        // The line feed must follow too, or a port cut short could be taken for the full one.
        const std::size_t at = text.find(until);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            return;
        }
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, READY_WAIT_MS) <= 0) {
            return;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string name = (std::filesystem::temp_directory_path() / "dukalo-hall-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
    path_ = name;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

HallServer::HallServer(const std::vector<std::string>& options) {
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. The real
    // number is read from the server's output.
    std::vector<std::string> words{DUKALO_HALL_BINARY, "--host", "127.0.0.1", "--port", "0"};
    words.insert(words.end(), options.begin(), options.end());
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // Made before the fork, so the child allocates nothing before execv.
    std::vector<char*> argv = arguments(words);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    // The parent must give up its write ends, or the pipes would not report their end when the
    // child exits.
    close(out[1]);
    close(err[1]);
    std::string text;
    read_until(out[0], text, "listening on http://127.0.0.1:");
    close(out[0]);
    // Standard error only to its end when the server did not come up (then it has ended).
    const std::size_t at = text.find("listening on http://127.0.0.1:");
    if (at != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + std::strlen("listening on http://127.0.0.1:"));
        // The running server keeps this pipe open, so a blocking read would hang if it had written
        // nothing.
        fcntl(err[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        const ssize_t got = read(err[0], buffer, sizeof buffer);
        if (got > 0) {
            said_.assign(buffer, static_cast<std::size_t>(got));
        }
    } else {
        // This byte is not expected in the output, so reading goes on to the end of the stream.
        read_until(err[0], said_, "\x01");
        ADD_FAILURE() << "dukalo-hall did not say that it listens: " << text << said_;
    }
    close(err[0]);
}

HallServer::~HallServer() {
    if (pid_ > 0) {
        stop();
    }
}

int HallServer::stop() {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once waited for, the pid may be given to another process and must not be signalled again.
    pid_ = -1;
    // A death by signal is told apart as shells do it: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void HallServer::kill9() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

// err is added to, not cleared: a second call with the same string leaves the text of both runs in
// it.
int run_hall_to_end(const std::vector<std::string>& options, std::string& err) {
    std::vector<std::string> words{DUKALO_HALL_BINARY};
    words.insert(words.end(), options.begin(), options.end());
    int pipe_err[2];
    if (pipe(pipe_err) != 0) {
        return -1;
    }
    std::vector<char*> argv = arguments(words);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_err[1], 2);
        const int none = open("/dev/null", O_WRONLY);
        dup2(none, 1);
        close(pipe_err[0]);
        close(pipe_err[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_err[1]);
    // Read to the end before waiting: a child that fills the pipe would block and never exit.
    read_until(pipe_err[0], err, "\x01");
    close(pipe_err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
