#pragma once
// Files for the tests that read and write the game's files, with what only a POSIX
// system gives: a file-size limit, other users, children.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness/pty.hpp"
#include "harness/temp_files.hpp"
#include "harness/texts.hpp"

// The disk seen as full past the limit: a write beyond it fails with EFBIG.
inline void limit_file_size(rlim_t limit) {
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
}

// Someone other than the suite's user, for the files a player may not write: a child
// becomes them when the suite runs as root (the kernel needs no entry in the user
// database for a uid or a group). Otherwise the child stays the suite's user.
struct Player {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary
};
inline const Player NOBODY{65534, 65534, {}};

inline void become(const Player& player) {
    if (geteuid() != 0) {
        return;
    }
    if (setgroups(player.groups.size(), player.groups.data()) != 0 || setgid(player.gid) != 0 ||
        setuid(player.uid) != 0) {
        _exit(120);
    }
}

// Runs body in a forked child, as the player when one is given, and returns the
// child's exit status: what body returns, or 128 + the signal that ended it. A child
// still running after 20 seconds (an open or a read that blocks) ends by SIGALRM.
inline int run_in_child(const std::function<int()>& body, const Player* player = nullptr) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        if (player != nullptr) {
            become(*player);
        }
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
