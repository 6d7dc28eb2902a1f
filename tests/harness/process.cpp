/*
 * Runs child programs under a time limit and turns their wait status into one number. run_to_end
 * spawns a program with two pipes, reads both side by side until they close or time runs out, and
 * then reaps it. wait_for_child takes a child that already runs, waits for its end without reaping
 * it, and reaps it afterwards. Both kill a child that overruns its time and give -1 for it.
 */
#include "harness/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

int status_of(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1; }

// True once the child has ended (not yet reaped), false at the deadline.
bool ended_in_time(int child, std::chrono::steady_clock::time_point deadline) {
    const auto left = [&] {
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Never negative, since poll takes a negative timeout as waiting without limit.
        return rest > 0 ? static_cast<int>(rest) : 0;
    };
    // A descriptor that becomes readable when the child ends: no polling of its state.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (ended >= 0) {
        pollfd p{ended, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&p, 1, left());
        } while (ready < 0 && errno == EINTR);
        close(ended);
        return ready > 0;
    }
    // A kernel without process descriptors: the child's state looked at every millisecond.
    siginfo_t info{};
    while (left() > 0) {
        info.si_pid = 0;
        // WNOWAIT leaves the ended child to be reaped by wait_for_child, which needs its status.
        // With WNOHANG, waitid also returns 0 when nothing has ended, so si_pid, zeroed before
        // each call, tells the two cases apart.
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) {
            return true;
        }
        poll(nullptr, 0, 1);
    }
    return false;
}

}  // namespace

int wait_for_child(int child, int timeout_ms) {
    const bool ended = ended_in_time(child, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms));
    // The kill comes before waitpid, which has no time limit of its own and would otherwise block
    // for as long as the child runs.
    if (!ended) {
        kill(child, SIGKILL);
    }
    int st = 0;
    while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        ADD_FAILURE() << "process " << child << " did not end within " << timeout_ms << " ms";
        return -1;
    }
    return status_of(st);
}

Finished run_to_end(const std::vector<std::string>& argv, int timeout_ms) {
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the spawned program; the copies made by dup2 as
    // descriptors 1 and 2 do not inherit the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // posix_spawn takes pointers to writable characters, so they point into a copy, which must
    // stay unchanged until the call returns.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    for (std::string& a : store) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held these write ends, its reads would never meet the end of the file and
    // the loop below would run to the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error(argv[0] + ": " + std::strerror(spawned));
    }

    Finished finished{-1, "", ""};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&finished.out, &finished.err};
    int open_pipes = 2;
    bool timed_out = false;
    while (open_pipes > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        // Reading whichever pipe has something keeps the program from blocking on a full error
        // pipe while the parent waits for its output, or the other way round.
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[k].fd);
                // poll skips entries with a negative descriptor, so the other pipe can go on
                // alone.
                fds[k].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    if (timed_out) kill(pid, SIGKILL);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (!timed_out) {
        finished.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
    }
    return finished;
}
